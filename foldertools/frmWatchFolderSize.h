// The monitor strip: a small translucent topmost window that shows the free space of
// a drive, the memory load or a folder's size every two seconds, with a scale whose
// marker moves with small changes of the figure.
#pragma once

#include <cstdint>

#include "platform/ui/forms.h"

class frmWatchFolderSize : public ui::Form {
 public:
  frmWatchFolderSize();

  ui::Label frRights{*this, "frRights"};
  ui::Line lnOne{*this, "lnOne"};
  ui::Label frFolder{*this, "frFolder"};
  ui::Label frSizeMB{*this, "frSizeMB"};
  ui::PictureBox pbExit{*this, "pbExit"};
  ui::Timer clMain{*this, "clMain"};

  bool IsDiskMode = false;
  bool IsMemoryMode = false;

  void Form_Load() override;
  void Form_MouseDown(int button, int shift, float x, float y) override;
  void Form_KeyPress(int& keyAscii) override;
  void clMain_Timer();
  void frRights_MouseDown(int button, int shift, float x, float y);
  void frFolder_Click();
  void frSizeMB_Click();
  void pbExit_Click();

  // -1 draws the scale; any other value moves the marker to its tick.
  void DrawScaleMarker(std::int64_t value);

 private:
  std::int32_t LastMarkerX = 120;
};

UI_DEFAULT_INSTANCE(frmWatchFolderSize)

// The x of the tick the marker stands at for a value: one tick per 149796 bytes,
// once across the scale for every 10 MiB.
std::int32_t ScaleMarkerX(std::int64_t value);
