// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/form_layout.h"
#include "shot/shot_writers.h"

namespace pruvo {
namespace {

bool TakesFocus(ControlKind kind) {
  return kind == ControlKind::Button || kind == ControlKind::Edit ||
         kind == ControlKind::ReadOnlyEdit || kind == ControlKind::CheckBox;
}

// What a front end building the window relies on: each parent made before its children, one
// control a name, every child within its parent and clear of its siblings, items for radio
// groups alone.
TEST(FormLayout, TheTableBuildsAWindow) {
  std::map<std::string_view, const FormControl*> made;
  const FormControl client{ControlKind::Panel, "", kClientArea, "", 0, 0, kClientWidth,
                           kClientHeight,      {}};
  made[kClientArea] = &client;
  for (const FormControl& row : FormControls()) {
    SCOPED_TRACE(std::string(row.name));
    const auto parent = made.find(row.parent);
    ASSERT_NE(parent, made.end()) << "its parent " << row.parent << " is not made before it";
    const FormControl& p = *parent->second;
    EXPECT_TRUE(row.x >= 0 && row.y >= 0 && row.width > 0 && row.height > 0 &&
                row.x + row.width <= p.width && row.y + row.height <= p.height)
        << "outside " << p.name;
    EXPECT_EQ(row.kind == ControlKind::RadioGroup, !row.items.empty());
    EXPECT_TRUE(made.emplace(row.name, &row).second) << "a second control of that name";
  }
  for (const FormControl& a : FormControls()) {
    for (const FormControl& b : FormControls()) {
      if (&a >= &b || a.parent != b.parent) continue;
      const bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y ||
                         b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << a.name << " and " << b.name;
    }
  }
}

// A group as tall as RadioGroupHeight gives each item the height asked for, below the caption
// and inside the frame, and is the tallest that does: today's File Type group, three items of 15
// pixels, is 65 tall.
TEST(FormLayout, RadioGroupHeightFitsItsItems) {
  EXPECT_EQ(RadioGroupHeight(3, 15), 65);
  const std::string_view captions[8];
  for (int count = 1; count <= 8; ++count) {
    for (const int itemHeight : {15, 19}) {
      const int height = RadioGroupHeight(count, itemHeight);
      for (const int grown : {0, 1}) {
        SCOPED_TRACE(testing::Message() << count << " of " << itemHeight << " + " << grown);
        const int groupHeight = height + grown;
        const std::span<const std::string_view> items(captions, size_t(count));
        const FormControl group{
            ControlKind::RadioGroup, kClientArea, "group", "", 0, 0, 63, groupHeight, items};
        for (int i = 0; i < count; ++i) {
          const Place place = RadioItemPlace(group, i);
          EXPECT_EQ(place.height, itemHeight + grown);
          EXPECT_GT(place.y, kTextHeight);
          EXPECT_LE(place.y + place.height, group.height - 2);
        }
      }
    }
  }
}

// The File Type items are the file types' rows: their captions in the rows' order, 15 pixels
// tall each.
TEST(FormLayout, FileTypeItemsAreTheFileTypes) {
  const auto rows = FormControls();
  const auto group = std::find_if(rows.begin(), rows.end(), [](const FormControl& row) {
    return row.name == ControlOf(ShotSetting::FileType);
  });
  ASSERT_NE(group, rows.end());
  ASSERT_EQ(group->items.size(), std::size(kShotFileTypes));
  for (int i = 0; i < kShotFileTypeCount; ++i) {
    EXPECT_EQ(group->items[i], kShotFileTypes[i].caption);
    EXPECT_EQ(RadioItemPlace(*group, i).height, 15);
  }
}

// Tab stops at every control that takes the focus, a radio group at each of its items, once,
// and nowhere else.
TEST(FormLayout, TabStopsAtEveryFocusableControlOnce) {
  std::map<std::string, int> visits;
  for (const FormControl& row : FormControls()) {
    const std::vector<std::string> items = RadioItemNames(row.name);
    EXPECT_EQ(items.size(), row.items.size()) << row.name;
    for (const std::string& item : items) visits[item] = 0;
    if (TakesFocus(row.kind)) visits[std::string(row.name)] = 0;
  }
  for (const std::string& name : FormTabStops()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(visits.count(name)) << "not a control that takes the focus";
    EXPECT_EQ(++visits[name], 1);
  }
  for (const auto& [name, count] : visits) EXPECT_EQ(count, 1) << name << " is not in the order";
}

// Each setting, in the order of ShotSetting, is held by a control of the table, one its own.
TEST(FormLayout, EachSettingHasAControlOfItsOwn) {
  std::set<std::string_view> names, bound;
  for (const FormControl& row : FormControls()) names.insert(row.name);
  size_t index = 0;
  for (const SettingControl& row : SettingControls()) {
    SCOPED_TRACE(std::string(row.control));
    EXPECT_EQ(static_cast<size_t>(row.setting), index++);
    EXPECT_TRUE(names.count(row.control));
    EXPECT_TRUE(bound.insert(row.control).second) << "holds a second setting";
  }
  EXPECT_EQ(index, static_cast<size_t>(ShotSetting::CustomY) + 1);
}

}  // namespace
}  // namespace pruvo
