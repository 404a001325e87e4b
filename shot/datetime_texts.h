// The time text and the date text: the current local time and date as the name field and the
// stamps show them, written the way the user's locale writes them, with "-" between the parts of
// the date and "." between the parts of the time (the texts go into file names).
#pragma once

#include <string>

#include "shot/datetime_format.h"

namespace pruvo {

// Reads the formatting data from the user's locale, then sets the date separator to "-" and the
// time separator to ".". Call once at start, before the main window exists; later calls do
// nothing, and nothing reads the locale again, so the separators hold for the whole run.
void LoadDateTimeTexts();

// The current local time with the time picture; loads the data first if nobody has.
std::string TimeText();
// The current local date with the date picture; loads the data first if nobody has.
std::string DateText();

// The system's local clock now, to the millisecond.
DateTimeMoment LocalMomentNow();

// The data the texts are made with.
const FormatSettings& DateTimeTextSettings();

}  // namespace pruvo
