// The fishing page's banner badge in each run state, written to <build>/screens/state-*.png.
#include <gtest/gtest.h>

#include <string>

#include <QImage>
#include <QLabel>

#include "support/save_screen.h"
#include "support/window_fixture.h"

namespace gui {
namespace {

TEST(Screens, TheBannerBadgeOfEveryRunState) {
  test_support::WindowFixture fixture;
  OrlimWindow& window = fixture.make_window();
  for (const char* state : {"ready", "waiting", "active", "paused", "stopping"}) {
    window.state = state;
    window.render();
    ASSERT_TRUE(window.badge);
    EXPECT_EQ(window.badge->text(), window.t(state));
    test_support::save_drawn_screen(window, QStringLiteral("state-") + QLatin1StringView(state));
  }
}

}  // namespace
}  // namespace gui
