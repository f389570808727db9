#include "instruments/Pictures.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <array>
#include <iterator>
#include <utility>

namespace {

using TPaint = void (*)(QPainter&, const QSize&);

// One picture of the registry: its name, its size and how it is painted.
struct TPictureMaker {
    const char* Name;
    QSize Size;
    TPaint Paint;
};

enum class TArrow { None, In, Out };

// A coloured tag with a short white caption and, for the UDP kinds, the direction of the data.
void paintPortTag(QPainter& painter, const QSize& size, const QColor& fill, const QString& caption,
                  TArrow arrow) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(fill.darker(140));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 2, 2);

    QRect textRect(0, 0, size.width(), size.height());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    if (arrow == TArrow::In) {
        // Points into the tag from the left: data comes in.
        painter.drawPolygon(QPolygonF({QPointF(3, 3), QPointF(9, 6), QPointF(3, 9)}));
        textRect.setLeft(10);
    }
    if (arrow == TArrow::Out) {
        // Points out of the tag to the right: data goes out.
        const int w = size.width();
        painter.drawPolygon(QPolygonF({QPointF(w - 9, 3), QPointF(w - 3, 6), QPointF(w - 9, 9)}));
        textRect.setRight(w - 11);
    }

    QFont font;
    font.setPixelSize(8);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textRect, Qt::AlignCenter, caption);
}

void paintCom(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(0, 84, 166), QStringLiteral("COM"), TArrow::None);
}

void paintUdpRecv(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(0, 128, 64), QStringLiteral("UDP"), TArrow::In);
}

void paintUdpSend(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(204, 102, 0), QStringLiteral("UDP"), TArrow::Out);
}

void paintTcp(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(112, 112, 112), QStringLiteral("TCP"), TArrow::None);
}

// The server takes devices in: its tag points inwards.
void paintTcpServer(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(96, 64, 160), QStringLiteral("TCP"), TArrow::In);
}

void paintMqtt(QPainter& painter, const QSize& size) {
    paintPortTag(painter, size, QColor(0, 120, 120), QStringLiteral("MQTT"), TArrow::None);
}

// The grey that the arrow pictures of the run page are painted on; it is left transparent.
const QColor kArrowBackground(221, 221, 221);

// A thick arrow pointing right, from x0 to x1 around the height y.
void paintRightArrow(QPainter& painter, qreal x0, qreal x1, qreal y, qreal thickness, const QColor& color) {
    const qreal head = thickness * 1.6;
    const qreal shaftEnd = x1 - head;
    const QPolygonF arrow({QPointF(x0, y - thickness / 2), QPointF(shaftEnd, y - thickness / 2),
                           QPointF(shaftEnd, y - head), QPointF(x1, y), QPointF(shaftEnd, y + head),
                           QPointF(shaftEnd, y + thickness / 2), QPointF(x0, y + thickness / 2)});
    painter.setPen(QPen(color.darker(150), 2));
    painter.setBrush(color);
    painter.drawPolygon(arrow);
}

// Data coming in: an arrow into the bar that stands for the program.
void paintEingang(QPainter& painter, const QSize& size) {
    painter.fillRect(QRect(QPoint(0, 0), size), kArrowBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 70));
    painter.drawRect(QRectF(78, 12, 12, 76));
    paintRightArrow(painter, 8, 72, 50, 24, QColor(40, 120, 210));
}

// Data going out: an arrow away from the bar that stands for the program.
void paintAusgang(QPainter& painter, const QSize& size) {
    painter.fillRect(QRect(QPoint(0, 0), size), kArrowBackground);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(70, 70, 70));
    painter.drawRect(QRectF(10, 12, 12, 76));
    paintRightArrow(painter, 28, 92, 50, 24, QColor(0, 150, 70));
}

// The small arrow of the property rows' choose buttons.
void paintArrow(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60, 60, 60));
    const qreal w = size.width();
    const qreal h = size.height();
    painter.drawPolygon(
        QPolygonF({QPointF(w * 0.2, h * 0.35), QPointF(w * 0.8, h * 0.35), QPointF(w * 0.5, h * 0.7)}));
}

// A sheet of paper with a folded corner.
void paintPage(QPainter& painter, const QRectF& page) {
    const qreal fold = page.width() * 0.35;
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.setBrush(Qt::white);
    painter.drawPolygon(
        QPolygonF({page.topLeft(), QPointF(page.right() - fold, page.top()),
                   QPointF(page.right(), page.top() + fold), page.bottomRight(), page.bottomLeft()}));
    painter.setBrush(QColor(220, 220, 220));
    painter.drawPolygon(
        QPolygonF({QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold),
                   QPointF(page.right(), page.top() + fold)}));
}

// A floppy disk, the sign of saving.
void paintDisk(QPainter& painter, const QRectF& disk) {
    painter.setPen(QPen(QColor(20, 50, 110), 1));
    painter.setBrush(QColor(45, 95, 180));
    painter.drawRoundedRect(disk, 2, 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(235, 235, 235));
    painter.drawRect(
        QRectF(disk.left() + disk.width() * 0.2, disk.top() + 1, disk.width() * 0.6, disk.height() * 0.38));
    painter.setBrush(QColor(20, 50, 110));
    painter.drawRect(QRectF(disk.left() + disk.width() * 0.25, disk.bottom() - disk.height() * 0.35,
                            disk.width() * 0.5, disk.height() * 0.35));
}

void paintFileNew(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintPage(painter, QRectF(5.5, 3.5, size.width() - 11, size.height() - 7));
    painter.setPen(QPen(QColor(230, 170, 0), 2));
    painter.drawLine(QPointF(8, 17), QPointF(14, 17));
    painter.drawLine(QPointF(11, 14), QPointF(11, 20));
}

void paintFileOpen(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    painter.setPen(QPen(QColor(150, 110, 20), 1));
    painter.setBrush(QColor(240, 200, 80));
    painter.drawPolygon(QPolygonF({QPointF(2.5, 6.5), QPointF(10, 6.5), QPointF(12, 9), QPointF(w - 4, 9),
                                   QPointF(w - 4, h - 5), QPointF(2.5, h - 5)}));
    painter.setBrush(QColor(250, 220, 120));
    painter.drawPolygon(
        QPolygonF({QPointF(6, 12.5), QPointF(w - 1.5, 12.5), QPointF(w - 4.5, h - 5), QPointF(2.5, h - 5)}));
}

void paintFileSaveAs(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintDisk(painter, QRectF(3.5, 3.5, size.width() - 9, size.height() - 9));
    // A pencil across the corner: saved under a new name.
    painter.setPen(QPen(QColor(200, 60, 40), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(size.width() - 3, size.height() - 12),
                     QPointF(size.width() - 11, size.height() - 3));
}

void paintFileSave(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    paintDisk(painter, QRectF(4.5, 4.5, size.width() - 9, size.height() - 9));
}

void paintAbout(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(4.5, 4.5, size.width() - 9, size.height() - 9);
    painter.setPen(QPen(QColor(20, 70, 150), 1));
    painter.setBrush(QColor(50, 120, 210));
    painter.drawEllipse(circle);
    // A bold serif "i" drawn from shapes, so that no font is loaded for it: the dot, the stem
    // with its top serif to the left, and the foot.
    const qreal h = circle.height();
    const qreal cx = circle.center().x();
    const qreal top = circle.top();
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal dot = h * 0.17;
    painter.drawEllipse(QPointF(cx, top + h * 0.24), dot / 2, dot / 2);
    const qreal stem = h * 0.16;
    painter.drawRect(QRectF(cx - stem / 2, top + h * 0.4, stem, h * 0.4));
    painter.drawRect(QRectF(cx - stem * 1.25, top + h * 0.4, stem * 0.8, h * 0.07));
    painter.drawRect(QRectF(cx - stem * 1.4, top + h * 0.74, stem * 2.8, h * 0.07));
}

// A red cross: remove.
void paintEntfernen(QPainter& painter, const QSize& size) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width();
    const qreal h = size.height();
    painter.setPen(QPen(QColor(200, 30, 30), w / 6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(w * 0.22, h * 0.22), QPointF(w * 0.78, h * 0.78));
    painter.drawLine(QPointF(w * 0.78, h * 0.22), QPointF(w * 0.22, h * 0.78));
}

// Every picture of the program; add a row to add a picture.
const TPictureMaker kPictures[] = {
    {"44x12_COM", QSize(44, 12), paintCom},
    {"44x12_UDPRecv", QSize(44, 12), paintUdpRecv},
    {"44x12_UDPSend", QSize(44, 12), paintUdpSend},
    {"44x12_TCP", QSize(44, 12), paintTcp},
    {"44x12_TCPServer", QSize(44, 12), paintTcpServer},
    {"44x12_MQTT", QSize(44, 12), paintMqtt},
    {"eingang", QSize(100, 100), paintEingang},
    {"ausgang4", QSize(100, 100), paintAusgang},
    {"arrow", QSize(16, 16), paintArrow},
    {"file_new", QSize(27, 27), paintFileNew},
    {"file_open", QSize(27, 27), paintFileOpen},
    {"file_saveas", QSize(27, 27), paintFileSaveAs},
    {"file_save", QSize(27, 27), paintFileSave},
    {"about", QSize(27, 27), paintAbout},
    {"entfernen", QSize(24, 24), paintEntfernen},
};

constexpr size_t kPictureCount = std::size(kPictures);

// Each picture is painted when it is first asked for: start-up paints only those it shows.
// Kept in a fixed array so that a reference handed out stays valid while others are painted.
std::array<QPixmap, kPictureCount>& painted() {
    static std::array<QPixmap, kPictureCount> pictures;
    return pictures;
}

// Whether clearPainted is due when the application object goes.
bool clearsAtExit = false;

void clearPainted() {
    for (QPixmap& picture : painted())
        picture = QPixmap();
    clearsAtExit = false;
}

QPixmap paint(const TPictureMaker& maker) {
    QPixmap pixmap(maker.Size);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        maker.Paint(painter, maker.Size);
    }
    return pixmap;
}

} // namespace

const QPixmap& Picture(const QString& name) {
    static const QPixmap kNone;
    for (size_t i = 0; i < kPictureCount; ++i) {
        if (name.compare(QLatin1String(kPictures[i].Name), Qt::CaseInsensitive) != 0)
            continue;
        QPixmap& picture = painted()[i];
        if (picture.isNull()) {
            picture = paint(kPictures[i]);
            // Pixmaps must go before the application object does.
            if (!std::exchange(clearsAtExit, true))
                qAddPostRoutine(clearPainted);
        }
        return picture;
    }
    return kNone;
}

QPixmap Glyph(const QString& name, int side) {
    static const QColor transparent(221, 221, 221);
    const QPixmap picture = Picture(name).scaled(100, 100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPixmap glyph = picture.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    glyph.setMask(glyph.createMaskFromColor(transparent, Qt::MaskInColor));
    return glyph;
}
