// The pictures the windows show, drawn here in code: the program icon, the yellow
// folder and the green plus of the picture buttons, the orange tick of the close
// picture, the hand cursor and the icon pointer.
#include "platform/ui/qt/Pictures.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>

namespace ui::qt {

namespace {

QPixmap Blank(int width, int height) {
  QPixmap pixmap(width, height);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

// A folder with its tab, in the yellows of a desktop folder, 34 x 31.
QPixmap Folder() {
  QPixmap pixmap = Blank(34, 31);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QColor edge(150, 110, 0), back(230, 180, 40), front(255, 214, 80);
  p.setPen(QPen(edge, 1));
  QPainterPath tab;
  tab.moveTo(2.5, 7.5);
  tab.lineTo(2.5, 4.5);
  tab.lineTo(4.5, 2.5);
  tab.lineTo(12.5, 2.5);
  tab.lineTo(15.5, 5.5);
  tab.lineTo(30.5, 5.5);
  tab.lineTo(30.5, 26.5);
  tab.lineTo(2.5, 26.5);
  tab.closeSubpath();
  p.setBrush(back);
  p.drawPath(tab);
  QPainterPath flap;
  flap.moveTo(2.5, 27.5);
  flap.lineTo(6.5, 10.5);
  flap.lineTo(33.0, 10.5);
  flap.lineTo(29.5, 27.5);
  flap.closeSubpath();
  p.setBrush(front);
  p.drawPath(flap);
  p.setPen(QPen(QColor(255, 240, 170), 1));
  p.drawLine(QPointF(7.5, 12.0), QPointF(31.0, 12.0));
  return pixmap;
}

// A green plus sign on the same size as the folder.
QPixmap Plus() {
  QPixmap pixmap = Blank(34, 31);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 90, 0), 1));
  p.setBrush(QColor(40, 170, 40));
  QPainterPath plus;
  plus.addRect(QRectF(13.5, 4.5, 7, 22));
  plus.addRect(QRectF(6.5, 12.5, 21, 7));
  p.drawPath(plus.simplified());
  return pixmap;
}

// An orange tick mark on a dark ground, 12 x 12.
QPixmap Tick() {
  QPixmap pixmap(12, 12);
  pixmap.fill(QColor(32, 32, 32));
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(255, 140, 0), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(2.5, 6.5), QPointF(5.0, 9.0), QPointF(9.5, 2.5)}));
  return pixmap;
}

// The hand with a raised index finger, black on white, its finger tip at (5, 0).
// Rows of the 32 x 32 cursor: '#' black, '.' white, blank transparent.
const char* const kHand[] = {
    "    ##                          ",
    "   #..#                         ",
    "   #..#                         ",
    "   #..#                         ",
    "   #..#                         ",
    "   #..###                       ",
    "   #..#..###                    ",
    "   #..#..#..##                  ",
    "   #..#..#..#.#                 ",
    "####..#..#..#..#                ",
    "#..#..........#.#               ",
    "#...#..........#                ",
    " #..#..........#                ",
    "  #.#..........#                ",
    "  #............#                ",
    "   #...........#                ",
    "   #..........#                 ",
    "    #.........#                 ",
    "    #........#                  ",
    "     #.......#                  ",
    "     #.......#                  ",
    "     #########                  ",
};

}  // namespace

QPixmap Picture(const std::u16string& name) {
  // Windows name the picture by what it shows, some with its colour too
  // ("FolderYellow", "TickOrange"): the kind is what counts, in any case.
  QString kind = QString::fromStdU16String(name).toLower();
  if (kind.startsWith(u"folder")) return Folder();
  if (kind.startsWith(u"plus")) return Plus();
  if (kind.startsWith(u"tick")) return Tick();
  return QPixmap();
}

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 32}) {
    QPixmap pixmap = Blank(size, size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    double s = size / 32.0;
    p.scale(s, s);
    // A blue disk holding a white Z.
    p.setPen(QPen(QColor(10, 40, 110), 1.5));
    p.setBrush(QColor(40, 100, 200));
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(10, 10), QPointF(22, 10), QPointF(10, 22), QPointF(22, 22)}));
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QCursor HandCursor() {
  QBitmap shape(32, 32), mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  QPainter ps(&shape), pm(&mask);
  int rows = static_cast<int>(sizeof kHand / sizeof kHand[0]);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 32 && kHand[y][x]; ++x) {
      char c = kHand[y][x];
      if (c == ' ') continue;
      pm.setPen(Qt::color1);
      pm.drawPoint(x, y);
      ps.setPen(c == '#' ? Qt::color1 : Qt::color0);
      ps.drawPoint(x, y);
    }
  ps.end();
  pm.end();
  return QCursor(shape, mask, 5, 0);
}

QCursor IconCursor() {
  QBitmap shape(32, 32), mask(32, 32);
  shape.fill(Qt::color0);
  mask.fill(Qt::color0);
  QPainter ps(&shape), pm(&mask);
  ps.setPen(Qt::color1);
  pm.setPen(Qt::color1);
  pm.setBrush(Qt::color1);
  pm.drawRect(0, 0, 15, 15);
  ps.drawRect(0, 0, 15, 15);
  ps.drawRect(1, 1, 13, 13);
  ps.end();
  pm.end();
  return QCursor(shape, mask, 8, 8);
}

QPoint HandHotSpot() { return QPoint(5, 0); }

}  // namespace ui::qt
