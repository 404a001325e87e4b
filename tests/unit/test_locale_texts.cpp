// SPDX-License-Identifier: MIT
// The date and time texts in every locale the system supports, beside the C library's own: %x
// and %X through strftime in that locale, turned into UTF-8 by the C library's own multibyte
// conversion, with "/" and ":" turned into the program's "-" and ".". Where the program writes a
// text otherwise by design, the case says why and gives strftime the format that the program's
// text follows instead.
#include <gtest/gtest.h>
#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/locale_posix.h"
#include "shot/datetime_texts.h"

namespace pruvo {
namespace {

// Why the program's text differs from the C library's %x or %X.
enum Differs : unsigned {
  kSame = 0,
  kBlanks = 1 << 0,   // %e, %k and %l pad with a blank; the program writes the number alone
  kDigits = 1 << 1,   // %O asks for the locale's alternative digits; the program writes ASCII ones
  kZone = 1 << 2,     // %Z, %z: the time text has no time zone
  kWords = 1 << 3,    // the time text is the clock's numbers only, without the locale's words
                      // and units (時分秒, "kl.")
  kMarker = 1 << 4,   // the AM/PM text stands apart by a space, and only on the 12-hour clock
  kSeconds = 1 << 5,  // the time text always has seconds
};

constexpr Differs operator|(Differs a, Differs b) {
  return static_cast<Differs>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}

std::string Reasons(Differs differs) {
  static const std::pair<Differs, const char*> kNames[] = {
      {kBlanks, "no blank padding"}, {kDigits, "ASCII digits"},  {kZone, "no time zone"},
      {kWords, "no words or units"}, {kMarker, "marker spaced"}, {kSeconds, "with seconds"}};
  std::string text;
  for (const auto& [flag, name] : kNames) {
    if (differs & flag) text += text.empty() ? name : std::string(", ") + name;
  }
  return text.empty() ? "the C library's own texts" : text;
}

struct LocaleCase {
  const char* name;               // as the system's list of supported locales spells it
  const char* dateFormat = "%x";  // what strftime is given for the date text
  const char* timeFormat = "%X";  // and for the time text
  Differs differs = kSame;
};

// Locales whose texts are the C library's %x and %X, in UTF-8 and in other character sets
// (ISO-8859-n, KOI8, CP1251, CP1255, TIS-620, ARMSCII-8, ...). Among them th_TH and lo_LA, whose
// dates count the years of an era that starts in 543 BC. Further locales in EUC-JP, EUC-KR,
// EUC-TW, GB2312, GBK, GB18030, BIG5 and ISO-8859-6 are among the differing ones below, where
// their dates are compared as they are and their times in the program's shape.
const char* const kSameAsCLibrary[] = {
    "af_ZA.UTF-8",
    "af_ZA",
    "agr_PE",
    "ak_GH",
    "an_ES.UTF-8",
    "an_ES",
    "ayc_PE",
    "az_AZ",
    "ast_ES.UTF-8",
    "ast_ES",
    "be_BY.UTF-8",
    "be_BY",
    "be_BY@latin",
    "bem_ZM",
    "ber_DZ",
    "ber_MA",
    "br_FR.UTF-8",
    "br_FR",
    "br_FR@euro",
    "bs_BA.UTF-8",
    "bs_BA",
    "C.UTF-8",
    "ca_AD.UTF-8",
    "ca_AD",
    "ca_ES.UTF-8",
    "ca_ES",
    "ca_ES@euro",
    "ca_ES@valencia",
    "ca_FR.UTF-8",
    "ca_FR",
    "ca_IT.UTF-8",
    "ca_IT",
    "ce_RU",
    "chr_US",
    "crh_UA",
    "cs_CZ.UTF-8",
    "cs_CZ",
    "csb_PL",
    "cv_RU",
    "cy_GB.UTF-8",
    "cy_GB",
    "da_DK.UTF-8",
    "da_DK",
    "de_AT.UTF-8",
    "de_AT",
    "de_AT@euro",
    "de_BE.UTF-8",
    "de_BE",
    "de_BE@euro",
    "de_CH.UTF-8",
    "de_CH",
    "de_DE.UTF-8",
    "de_DE",
    "de_DE@euro",
    "de_IT.UTF-8",
    "de_IT",
    "de_LI.UTF-8",
    "de_LU.UTF-8",
    "de_LU",
    "de_LU@euro",
    "dsb_DE",
    "dv_MV",
    "el_GR.UTF-8",
    "el_GR",
    "el_GR@euro",
    "el_CY.UTF-8",
    "el_CY",
    "en_AG",
    "en_AU.UTF-8",
    "en_AU",
    "en_BW.UTF-8",
    "en_BW",
    "en_CA.UTF-8",
    "en_CA",
    "en_DK.UTF-8",
    "en_DK.ISO-8859-15",
    "en_DK",
    "en_GB.UTF-8",
    "en_GB",
    "en_GB.ISO-8859-15",
    "en_IE.UTF-8",
    "en_IE",
    "en_IE@euro",
    "en_IL",
    "en_NG",
    "en_NZ.UTF-8",
    "en_NZ",
    "en_SC.UTF-8",
    "en_SG.UTF-8",
    "en_SG",
    "en_US.UTF-8",
    "en_US",
    "en_US.ISO-8859-15",
    "en_ZA.UTF-8",
    "en_ZA",
    "en_ZM",
    "en_ZW.UTF-8",
    "en_ZW",
    "eo",
    "es_AR.UTF-8",
    "es_AR",
    "es_BO.UTF-8",
    "es_BO",
    "es_CL.UTF-8",
    "es_CL",
    "es_CO.UTF-8",
    "es_CO",
    "es_CR.UTF-8",
    "es_CR",
    "es_CU",
    "es_DO.UTF-8",
    "es_DO",
    "es_EC.UTF-8",
    "es_EC",
    "es_ES.UTF-8",
    "es_ES",
    "es_ES@euro",
    "es_GT.UTF-8",
    "es_GT",
    "es_HN.UTF-8",
    "es_HN",
    "es_MX.UTF-8",
    "es_MX",
    "es_NI.UTF-8",
    "es_NI",
    "es_PA.UTF-8",
    "es_PA",
    "es_PE.UTF-8",
    "es_PE",
    "es_PR.UTF-8",
    "es_PR",
    "es_PY.UTF-8",
    "es_PY",
    "es_SV.UTF-8",
    "es_SV",
    "es_US.UTF-8",
    "es_US",
    "es_UY.UTF-8",
    "es_UY",
    "es_VE.UTF-8",
    "es_VE",
    "et_EE.UTF-8",
    "et_EE",
    "et_EE.ISO-8859-15",
    "eu_ES.UTF-8",
    "eu_ES",
    "eu_ES@euro",
    "eu_FR.UTF-8",
    "eu_FR",
    "eu_FR@euro",
    "fi_FI.UTF-8",
    "fi_FI",
    "fi_FI@euro",
    "fil_PH",
    "fo_FO.UTF-8",
    "fo_FO",
    "fr_BE.UTF-8",
    "fr_BE",
    "fr_BE@euro",
    "fr_CA.UTF-8",
    "fr_CA",
    "fr_CH.UTF-8",
    "fr_CH",
    "fr_FR.UTF-8",
    "fr_FR",
    "fr_FR@euro",
    "fr_LU.UTF-8",
    "fr_LU",
    "fr_LU@euro",
    "fur_IT",
    "fy_NL",
    "fy_DE",
    "ga_IE.UTF-8",
    "ga_IE",
    "ga_IE@euro",
    "gd_GB.UTF-8",
    "gd_GB",
    "gl_ES.UTF-8",
    "gl_ES",
    "gl_ES@euro",
    "gv_GB.UTF-8",
    "gv_GB",
    "ha_NG",
    "he_IL.UTF-8",
    "he_IL",
    "hr_HR.UTF-8",
    "hr_HR",
    "hsb_DE.UTF-8",
    "hsb_DE",
    "ht_HT",
    "hu_HU.UTF-8",
    "hu_HU",
    "hy_AM",
    "hy_AM.ARMSCII-8",
    "ia_FR",
    "id_ID.UTF-8",
    "id_ID",
    "ig_NG",
    "ik_CA",
    "it_CH.UTF-8",
    "it_CH",
    "it_IT.UTF-8",
    "it_IT",
    "it_IT@euro",
    "iu_CA",
    "ka_GE.UTF-8",
    "ka_GE",
    "kab_DZ",
    "kk_KZ.UTF-8",
    "kk_KZ",
    "kk_KZ.RK1048",
    "kl_GL.UTF-8",
    "kl_GL",
    "ku_TR.UTF-8",
    "ku_TR",
    "kw_GB.UTF-8",
    "kw_GB",
    "ky_KG",
    "lb_LU",
    "lg_UG.UTF-8",
    "lg_UG",
    "li_BE",
    "li_NL",
    "lij_IT",
    "ln_CD",
    "lo_LA",
    "lt_LT.UTF-8",
    "lt_LT",
    "lv_LV.UTF-8",
    "lv_LV",
    "mfe_MU",
    "mg_MG.UTF-8",
    "mg_MG",
    "mhr_RU",
    "mi_NZ.UTF-8",
    "mi_NZ",
    "miq_NI",
    "mk_MK.UTF-8",
    "mk_MK",
    "mn_MN",
    "nan_TW@latin",
    "nds_DE",
    "nds_NL",
    "ne_NP",
    "nhn_MX",
    "niu_NU",
    "niu_NZ",
    "nl_AW",
    "nl_BE.UTF-8",
    "nl_BE",
    "nl_BE@euro",
    "nl_NL.UTF-8",
    "nl_NL",
    "nl_NL@euro",
    "nr_ZA",
    "nso_ZA",
    "oc_FR.UTF-8",
    "oc_FR",
    "os_RU",
    "pa_PK",
    "pap_AW",
    "pap_CW",
    "pl_PL.UTF-8",
    "pl_PL",
    "pt_BR.UTF-8",
    "pt_BR",
    "pt_PT.UTF-8",
    "pt_PT",
    "pt_PT@euro",
    "quz_PE",
    "rif_MA",
    "ro_RO.UTF-8",
    "ro_RO",
    "ru_RU.UTF-8",
    "ru_RU.KOI8-R",
    "ru_RU",
    "ru_RU.CP1251",
    "ru_UA.UTF-8",
    "ru_UA",
    "rw_RW",
    "sah_RU",
    "sc_IT",
    "se_NO",
    "sgs_LT",
    "shs_CA",
    "si_LK",
    "sk_SK.UTF-8",
    "sk_SK",
    "sl_SI.UTF-8",
    "sl_SI",
    "sm_WS",
    "so_KE.UTF-8",
    "so_KE",
    "sr_ME",
    "sr_RS",
    "sr_RS@latin",
    "ss_ZA",
    "st_ZA.UTF-8",
    "st_ZA",
    "sv_FI.UTF-8",
    "sv_FI",
    "sv_FI@euro",
    "sv_SE.UTF-8",
    "sv_SE",
    "sv_SE.ISO-8859-15",
    "sw_KE",
    "sw_TZ",
    "syr",
    "szl_PL",
    "tg_TJ.UTF-8",
    "tg_TJ",
    "th_TH.UTF-8",
    "th_TH",
    "tk_TM",
    "tl_PH.UTF-8",
    "tl_PH",
    "tn_ZA",
    "tr_CY.UTF-8",
    "tr_CY",
    "tr_TR.UTF-8",
    "tr_TR",
    "ts_ZA",
    "tt_RU",
    "tt_RU@iqtelif",
    "ug_CN",
    "uk_UA.UTF-8",
    "uk_UA",
    "unm_US",
    "ur_PK",
    "uz_UZ.UTF-8",
    "uz_UZ",
    "uz_UZ@cyrillic",
    "ve_ZA",
    "vi_VN",
    "wa_BE.UTF-8",
    "wa_BE",
    "wa_BE@euro",
    "wae_CH",
    "wo_SN",
    "xh_ZA.UTF-8",
    "xh_ZA",
    "yi_US.UTF-8",
    "yi_US",
    "yo_NG",
    "yuw_PG",
    "zu_ZA.UTF-8",
    "zu_ZA",
};

// Locales where the program writes its texts otherwise: the reasons, the formats that give the
// C library's text in the program's way, and the locales.
struct DifferingLocales {
  Differs differs;
  const char* dateFormat;
  const char* timeFormat;
  std::vector<const char*> names;
};

const DifferingLocales kDiffering[] = {
    {kBlanks, "%-e %B %Y", "%H:%M:%S", {"km_KH"}},
    {kBlanks, "%-e-%m-%Y", "%I:%M:%S %p", {"as_IN"}},
    {kBlanks, "%-e.%m.%Y", "%-H:%M:%S", {"bg_BG.UTF-8", "bg_BG"}},
    {kBlanks, "%A %-e %B %Y", "%-H:%M:%S", {"ar_SA.UTF-8", "ar_SA"}},
    {kBlanks, "%a %-e.%b %Y", "%H:%M:%S", {"is_IS.UTF-8", "is_IS"}},
    {kBlanks, "%x", "%-I:%M:%S %p", {"aa_DJ.UTF-8", "aa_DJ", "aa_ER",       "aa_ER@saaho",
                                     "aa_ET",       "am_ET", "byn_ER",      "om_ET",
                                     "om_KE.UTF-8", "om_KE", "sid_ET",      "so_DJ.UTF-8",
                                     "so_DJ",       "so_ET", "so_SO.UTF-8", "so_SO",
                                     "ti_ER",       "ti_ET", "tig_ER",      "wal_ET"}},
    {kBlanks, "د %Y د %B %-e", "%H:%M:%S", {"ps_AF"}},
    {kDigits, "%C%y %b %d %A", "%I:%M:%S %p", {"mnw_MM", "my_MM"}},
    {kDigits, "%d-%m-%y", "%I:%M:%S %p", {"or_IN"}},
    {kDigits, "%y/%m/%d", "%H:%M:%S", {"az_IR", "fa_IR"}},
    {kSeconds, "%x", "%H:%M:%S", {"ff_SN"}},
    {kWords,
     "%x",
     "%H:%M:%S",
     {"bo_CN", "bo_IN", "cmn_TW", "dz_BT", "hak_TW", "ja_JP.UTF-8", "ja_JP.EUC-JP", "ko_KR.UTF-8",
      "ko_KR.EUC-KR", "nan_TW", "yue_HK", "zh_CN.UTF-8", "zh_CN.GB18030", "zh_CN.GBK", "zh_CN",
      "zh_TW.UTF-8", "zh_TW.EUC-TW", "zh_TW"}},
    {kZone, "%x", "%H:%M:%S", {"ar_MA.UTF-8", "ar_MA", "mt_MT.UTF-8", "mt_MT", "ta_LK"}},
    {kZone,
     "%x",
     "%I:%M:%S %p",
     {"anp_IN",       "ar_AE.UTF-8", "ar_AE",       "ar_BH.UTF-8",  "ar_BH",
      "ar_DZ.UTF-8",  "ar_DZ",       "ar_EG.UTF-8", "ar_EG",        "ar_IN",
      "ar_IQ.UTF-8",  "ar_IQ",       "ar_JO.UTF-8", "ar_JO",        "ar_KW.UTF-8",
      "ar_KW",        "ar_LB.UTF-8", "ar_LB",       "ar_LY.UTF-8",  "ar_LY",
      "ar_OM.UTF-8",  "ar_OM",       "ar_QA.UTF-8", "ar_QA",        "ar_SD.UTF-8",
      "ar_SD",        "ar_SS",       "ar_SY.UTF-8", "ar_SY",        "ar_TN.UTF-8",
      "ar_TN",        "ar_YE.UTF-8", "ar_YE",       "bhb_IN.UTF-8", "bho_IN",
      "bho_NP",       "bi_VU",       "bn_BD",       "bn_IN",        "brx_IN",
      "ckb_IQ",       "doi_IN",      "en_HK.UTF-8", "en_HK",        "en_IN",
      "en_PH.UTF-8",  "en_PH",       "gu_IN",       "hi_IN",        "hif_FJ",
      "hne_IN",       "kn_IN",       "kok_IN",      "ks_IN",        "ks_IN@devanagari",
      "mag_IN",       "mai_IN",      "mai_NP",      "mjw_IN",       "ml_IN",
      "mni_IN",       "mr_IN",       "ms_MY.UTF-8", "ms_MY",        "pa_IN",
      "raj_IN",       "sa_IN",       "sat_IN",      "sd_IN",        "sd_IN@devanagari",
      "tcy_IN.UTF-8", "the_NP",      "to_TO",       "tpi_PG",       "ur_IN"}},
    {kZone, "%x", "%p %I:%M:%S", {"ta_IN"}},
    {kBlanks | kMarker,
     "%x",
     "%-I:%M:%S %p",
     {"gez_ER", "gez_ER@abegede", "gez_ET", "gez_ET@abegede"}},
    {kDigits | kMarker, "%C%y %b %d %A", "%H:%M:%S", {"shn_MM"}},
    {kDigits | kWords, "%C%y年%B%d日", "%H:%M:%S", {"lzh_TW"}},
    {kMarker | kZone, "%x", "%I:%M:%S %p", {"sq_AL.UTF-8", "sq_AL", "sq_MK"}},
    {kMarker | kZone, "%x", "%p %I:%M:%S", {"te_IN"}},
    {kWords | kZone, "%x", "%H:%M:%S", {"zh_SG.UTF-8", "zh_SG.GBK", "zh_SG"}},
    {kWords | kZone, "%x", "%p %I:%M:%S", {"zh_HK.UTF-8", "zh_HK"}},
    {kSeconds | kWords | kZone, "%x", "%H:%M:%S", {"nb_NO.UTF-8", "nb_NO", "nn_NO.UTF-8", "nn_NO"}},
};

void PrintTo(const LocaleCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<LocaleCase> AllCases() {
  std::vector<LocaleCase> cases;
  for (const char* name : kSameAsCLibrary) cases.push_back({name});
  for (const DifferingLocales& group : kDiffering) {
    for (const char* name : group.names) {
      cases.push_back({name, group.dateFormat, group.timeFormat, group.differs});
    }
  }
  return cases;
}

struct LocaleFree {
  void operator()(locale_t locale) const { freelocale(locale); }
};
using LocalePtr = std::unique_ptr<std::remove_pointer_t<locale_t>, LocaleFree>;

void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | (c >> 18));
    text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// strftime in the locale, in UTF-8; nothing when the C library cannot read its own text.
std::optional<std::string> CLibraryText(const char* format, const tm& moment, locale_t locale) {
  char buffer[512];
  const size_t length = strftime_l(buffer, sizeof buffer, format, &moment, locale);
  buffer[length] = '\0';
  const locale_t previous = uselocale(locale);
  const char* in = buffer;
  std::mbstate_t state{};
  std::wstring wide(length + 1, L'\0');
  const size_t count = std::mbsrtowcs(wide.data(), &in, wide.size(), &state);
  uselocale(previous);
  if (count == static_cast<size_t>(-1)) return std::nullopt;
  std::string text;
  for (size_t i = 0; i < count; ++i) AppendUtf8(text, static_cast<char32_t>(wide[i]));
  return text;
}

// The C library's date or time text with the program's separators.
std::optional<std::string> WithOwnSeparators(std::optional<std::string> text) {
  if (text) {
    for (char& c : *text) {
      if (c == '/') c = '-';
      if (c == ':') c = '.';
    }
  }
  return text;
}

struct Moment {
  int year, month, day, hour, minute, second;
};

// An afternoon with two-digit numbers, a morning with one-digit ones, and half past midnight (12
// on the 12-hour clock). 2026 is 2569 in the Buddhist era.
constexpr Moment kMoments[] = {
    {2009, 5, 15, 14, 5, 33}, {2026, 1, 7, 9, 4, 3}, {2000, 2, 29, 0, 30, 0}};

class LocaleTextsTest : public testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleTextsTest, MatchTheCLibrary) {
  const LocaleCase& c = GetParam();
  // A case that gives strftime other formats must say why, and only such a case may.
  const bool ownFormats =
      std::string_view(c.dateFormat) != "%x" || std::string_view(c.timeFormat) != "%X";
  EXPECT_EQ(ownFormats, c.differs != kSame) << c.name;

  const LocalePtr locale(
      newlocale(LC_TIME_MASK | LC_CTYPE_MASK, c.name, static_cast<locale_t>(nullptr)));
  if (!locale) {
    GTEST_SKIP() << c.name << " is not installed (scripts/install-deps.sh installs every locale)";
  }
  // The C library's clocks change between releases: ms_MY had a 12-hour clock in glibc 2.36
  // and has a 24-hour one with no am/pm words in 2.41. A 12-hour case holds where the locale
  // still keeps one.
  const char* timeFormat = c.timeFormat;
  if (std::string_view(timeFormat).find("%p") != std::string_view::npos &&
      std::string_view(nl_langinfo_l(T_FMT, locale.get())).find("%H") != std::string_view::npos &&
      *nl_langinfo_l(AM_STR, locale.get()) == '\0') {
    timeFormat = "%H:%M:%S";
  }
  const DateTimeTexts texts(LoadFormatSettingsFromLocale(locale.get()));
  const FormatSettings& data = texts.Settings();
  SCOPED_TRACE(std::string(c.name) + ": " + Reasons(c.differs));

  for (const Moment& m : kMoments) {
    tm moment{};
    moment.tm_year = m.year - 1900;
    moment.tm_mon = m.month - 1;
    moment.tm_mday = m.day;
    moment.tm_hour = m.hour;
    moment.tm_min = m.minute;
    moment.tm_sec = m.second;
    const time_t seconds = timegm(&moment);
    gmtime_r(&seconds, &moment);  // the weekday and the day of the year
    const DateTimeMoment ours{m.year,   m.month,  m.day, m.hour,
                              m.minute, m.second, 0,     moment.tm_wday};

    EXPECT_EQ(FormatDateTime(data.datePicture, ours, data),
              WithOwnSeparators(CLibraryText(c.dateFormat, moment, locale.get())))
        << "date picture " << data.datePicture;
    EXPECT_EQ(FormatDateTime(data.timePicture, ours, data),
              WithOwnSeparators(CLibraryText(timeFormat, moment, locale.get())))
        << "time picture " << data.timePicture;
    // The names that date pictures use, whole and in UTF-8.
    EXPECT_EQ(FormatDateTime("dddd|mmmm|ddd|mmm", ours, data),
              CLibraryText("%A|%B|%a|%b", moment, locale.get()));
  }
}

std::string CaseName(const testing::TestParamInfo<LocaleCase>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Installed, LocaleTextsTest, testing::ValuesIn(AllCases()), CaseName);

// Sets the locale variables for one test and puts back what was there.
class LocaleEnvironment {
 public:
  LocaleEnvironment() {
    for (const char* name : kNames) {
      const char* value = std::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      unsetenv(name);
    }
  }
  ~LocaleEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  void Set(const char* name, const char* value) { setenv(name, value, 1); }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_TIME", "LC_CTYPE", "LC_MONETARY", "LANG"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

bool Installed(const char* name) {
  return LocalePtr(newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) != nullptr;
}

constexpr DateTimeMoment kAfternoon{2009, 5, 15, 14, 5, 33, 0, 5};

TEST(UserLocale, ReadsTheTimeCategoryOnItsOwn) {
  for (const char* name : {"de_DE.UTF-8", "el_GR", "ja_JP.EUC-JP"}) {
    if (!Installed(name)) GTEST_SKIP() << name << " is not installed";
  }
  LocaleEnvironment environment;
  // A locale named for a category the texts do not use, and not installed, changes nothing.
  environment.Set("LANG", "de_DE.UTF-8");
  environment.Set("LC_MONETARY", "xx_YY.UTF-8");
  const DateTimeTexts german;
  EXPECT_EQ(german.Settings().datePicture, "dd.MM.yyyy");
  EXPECT_EQ(FormatDateTime(german.Settings().datePicture, kAfternoon, german.Settings()),
            "15.05.2009");

  // The time category's character set counts, not LC_CTYPE's.
  environment.Set("LANG", "en_US.UTF-8");
  environment.Set("LC_TIME", "el_GR");
  const DateTimeTexts greek;
  EXPECT_EQ(greek.Settings().amText, "πμ");
  EXPECT_EQ(greek.Settings().longMonthNames[4], "Μαΐου");
  environment.Set("LC_CTYPE", "C");
  environment.Set("LC_TIME", "ja_JP.EUC-JP");
  const DateTimeTexts japanese;
  EXPECT_EQ(FormatDateTime(japanese.Settings().datePicture, kAfternoon, japanese.Settings()),
            "2009年05月15日");
}

}  // namespace
}  // namespace pruvo
