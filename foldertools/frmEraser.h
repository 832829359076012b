// The extended deletion window: deletes the start path (one file, or a folder with
// everything below it) permanently, trying again every second until it is gone.
#pragma once

#include "platform/text.h"
#include "platform/ui/forms.h"

class frmEraser : public ui::Form {
 public:
  frmEraser();

  ui::ListBox lbMain{*this, "lbMain"};

  void Form_Load() override;
  void Form_QueryUnload(int& cancel, int unloadMode) override;

  void DeleteObjects();

 private:
  // Fills the list with the files, then the folders; the number of file lines.
  int ListFolderTree();
  // Sweeps the lines first to last until none of their paths exists, marking each
  // line whose object went.
  void DeleteLines(int first, int last, void (*remove)(const Text& path), const Text& mark);
};

UI_DEFAULT_INSTANCE(frmEraser)
