// SPDX-License-Identifier: MIT
// The colour names the command takes, against Qt's own table of the SVG colour keywords (the CSS
// names but "rebeccapurple"): an independent list of names and values.
#include "common/ColorNames.h"

#include <QColor>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace cellweave {
namespace {

TEST(ColorNames, AgreeWithQtsTableOfTheSvgColourKeywords) {
    const std::vector<std::string> ours = ColorNames();
    int compared = 0;
    for (const std::string& name : ours) {
        const std::optional<Color> color = NamedColor(name);
        ASSERT_TRUE(color) << name;
        if (name == "rebeccapurple") {
            EXPECT_EQ(*color, MakeColor(0x66, 0x33, 0x99));
            continue;
        }
        const QColor qt(QString::fromStdString(name));
        ASSERT_TRUE(qt.isValid()) << name;
        EXPECT_EQ(*color,
                  MakeColor(static_cast<unsigned>(qt.red()), static_cast<unsigned>(qt.green()),
                            static_cast<unsigned>(qt.blue())))
            << name;
        ++compared;
    }
    EXPECT_EQ(compared, 147);
    for (const QString& name : QColor::colorNames()) {
        if (name == QStringLiteral("transparent")) continue;
        EXPECT_NE(std::find(ours.begin(), ours.end(), name.toStdString()), ours.end())
            << name.toStdString();
    }
    EXPECT_EQ(NamedColor("DarkSlateGrey"), NamedColor("darkslategray"));
    EXPECT_FALSE(NamedColor("transparent"));
    EXPECT_FALSE(NamedColor("reddish"));
    EXPECT_FALSE(NamedColor(""));
}

} // namespace
} // namespace cellweave
