// Window effects (translucency, topmost, rounded region, drag) and the memory status.
#include "support/MemoryStatus.h"

#include "platform/ui/toolkit.h"
#include "platform/ui/window.h"
#include "support/WindowDrag.h"
#include "support/mdlWindowsTransparent.h"
#include "tests/testing/TempPrefix.h"
#include "tests/testing/UiTesting.h"

using ui_testing::frmProbe;
using ui_testing::Harness;

namespace {

struct Strip : frmProbe {
  Strip() {
    SetBorderStyle(ui::vbBSNone);
    SetClientSize(4440, 690);
  }
};

}  // namespace

TEST(SetWindowRoundRegion, CornersInTwipsBecomeRoundedPixels) {
  struct Case {
    int width, tpp;
    std::int32_t x2;
    int pixels;
  };
  for (Case c : {Case{4440, 15, 0, 296}, Case{4447, 15, 0, 296}, Case{4448, 15, 0, 297}, Case{4440, 15, 3000, 200},
                 Case{300, 0, 0, 300}}) {
    Harness h;
    ui::SetTwipsPerPixel(c.tpp, c.tpp);
    Strip strip;
    strip.SetClientSize(c.width, 690);
    strip.Show();
    ASSERT_TRUE(SetWindowRoundRegion(strip, 0, 0, c.x2, 0, 5, 5));
    ASSERT_TRUE(strip.WindowRegion().has_value());
    const auto& r = *strip.WindowRegion();
    EXPECT_EQ(r.x1, 0);
    EXPECT_EQ(r.x2, c.pixels) << c.width << " twips at " << c.tpp;
    EXPECT_EQ(r.y2, c.tpp ? 46 : 690);
    EXPECT_EQ(r.ellipseWidth, 5);
    EXPECT_EQ(r.ellipseHeight, 5);
  }
}

TEST(SetWindowRoundRegion, AWindowThatIsNotThereFails) {
  Harness h;
  Strip strip;
  EXPECT_FALSE(SetWindowRoundRegion(strip, 0, 0, 0, 0, 5, 5));
  EXPECT_FALSE(strip.WindowRegion().has_value());
}

TEST(SetWindowAlpha, LayersOnceAndChangesOnlyTheOpacityAfterwards) {
  testing_support::TempPrefix machine;
  Harness h;
  Strip strip;
  strip.Show();
  SetWindowAlpha(strip.hWnd(), 150);
  EXPECT_TRUE(strip.Layered());
  EXPECT_EQ(strip.Alpha(), 150);
  SetWindowAlpha(strip.hWnd(), 255);
  EXPECT_TRUE(strip.Layered());
  EXPECT_EQ(strip.Alpha(), 255);
  SetWindowAlpha(0, 10);  // no window: nothing happens
}

TEST(SetWindowAlpha, WithoutTranslucentWindowsTheWindowStaysOpaque) {
  testing_support::TempPrefixOptions options;
  options.config = "[system]\nfamily = 9x\n";
  testing_support::TempPrefix machine(options);
  win::OSVERSIONINFO info;
  if (!win::GetVersionExA(info) || info.dwPlatformId != win::VER_PLATFORM_WIN32_WINDOWS)
    GTEST_SKIP() << "this machine's configuration does not select the 9x family";
  Harness h;
  Strip strip;
  strip.Show();
  SetWindowAlpha(strip.hWnd(), 150);
  EXPECT_EQ(strip.Alpha(), 255);
}

TEST(SetWindowTopMost, JoinsWithoutActivationAndLeavesAgain) {
  Harness h;
  Strip strip;
  frmProbe other;
  strip.Show();
  other.Show();
  ASSERT_EQ(win::GetForegroundWindow(), other.hWnd());
  int left = strip.Left(), width = strip.Width();
  SetWindowTopMost(strip.hWnd(), true);
  EXPECT_TRUE(strip.TopMost());
  EXPECT_EQ(win::GetForegroundWindow(), other.hWnd()) << "the focus stays where it is";
  EXPECT_EQ(strip.Left(), left);
  EXPECT_EQ(strip.Width(), width);
  SetWindowTopMost(strip.hWnd(), false);
  EXPECT_FALSE(strip.TopMost());
}

TEST(DragForm, StartsACaptionDragOfALoadedWindowOnly) {
  Harness h;
  Strip strip;
  DragForm(strip);  // not loaded: no handle, nothing sent
  strip.Show();
  DragForm(strip);
  EXPECT_EQ(h.Find({{"event", "drag"}, {"form", "frmProbe"}}).size(), 1u);
}

TEST(GetMemoryStatus, KilobytesAreRoundedHalfToEven) {
  struct Case {
    std::uint64_t bytes;
    std::int32_t kb;
  };
  for (Case c : {Case{0, 0}, Case{511, 0}, Case{512, 0}, Case{513, 1}, Case{1536, 2}, Case{2560, 2}, Case{2561, 3},
                 Case{512ull << 20, 524288}, Case{3ull << 30, 3 << 20}, Case{1ull << 60, 0x7FFFFFFF}})
    EXPECT_EQ(BytesToRoundedKB(c.bytes), c.kb) << c.bytes;
}

TEST(GetMemoryStatus, ReadsTheHostFigures) {
  testing_support::TempPrefix machine;
  win::MEMORYSTATUS raw{};
  win::GlobalMemoryStatus(raw);
  MemoryStatusInfo info = GetMemoryStatus();
  EXPECT_EQ(info.MemoryLoad, static_cast<std::int32_t>(raw.dwMemoryLoad));
  EXPECT_EQ(info.TotalPhysKB, BytesToRoundedKB(raw.dwTotalPhys));
  EXPECT_GE(info.TotalPhysKB, 0);
  EXPECT_LE(info.MemoryLoad, 100);
}
