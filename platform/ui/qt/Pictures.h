// The pictures the Qt backend draws for the windows (names as a picture box's
// look().picture gives them: "folder", "plus", "tick", in any case and maybe with
// the colour after the kind, "FolderYellow").
#pragma once

#include <string>

#include <QCursor>
#include <QIcon>
#include <QPixmap>

namespace ui::qt {

// A null pixmap for a name the backend does not know.
QPixmap Picture(const std::u16string& name);
QIcon ProgramIcon();
// The custom pointer (mouse pointer 99) and the icon pointer (4).
QCursor HandCursor();
QCursor IconCursor();
QPoint HandHotSpot();

}  // namespace ui::qt
