// Draws the application shell's pictures into the folder given: the client area's logo, corner
// mark and band, the about box's picture, the plug-in buttons and the "View file" button (each in
// its normal, pressed and hot state) and the viewer's reprint tool.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <string>

namespace {

// A size in pixels instead of points keeps the lettering the same whatever resolution the screen
// reports.
QFont Font(int pixels, bool bold) {
    QFont font("DejaVu Sans");
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Four overlapping ribbons in the process colours, the printer's cassettes.
void Ribbons(QPainter& p, const QRectF& area) {
    const QColor inks[] = {QColor(0, 174, 239), QColor(236, 0, 140), QColor(255, 221, 0), QColor(30, 30, 30)};
    // In an area 80 wide a ribbon is 16 wide and the next starts 19.2 further on, which leaves 3.2
    // between them; the last ends at 73.6, inside the area.
    const double w = area.width() / 5;
    for (int i = 0; i < 4; ++i) {
        QColor c = inks[i];
        // At 220 of 255 a little of the ground shows through, so the inks look slightly darker
        // over a dark ground.
        c.setAlpha(220);
        p.fillRect(QRectF(area.left() + i * w * 1.2, area.top(), w, area.height()), c);
    }
}

QImage Logo() {
    QImage image(300, 120, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The ribbons' area ends at x = 90, and both lines of text start to the right of it.
    Ribbons(p, QRectF(10, 20, 80, 80));
    p.setPen(QColor(230, 230, 230));
    p.setFont(Font(34, true));
    p.drawText(QRect(100, 20, 200, 50), Qt::AlignLeft | Qt::AlignVCenter, "Tessaline");
    p.setPen(QColor(160, 160, 160));
    p.setFont(Font(13, false));
    p.drawText(QRect(102, 70, 160, 24), Qt::AlignLeft | Qt::AlignVCenter, "RIP and print");
    return image;
}

// This picture is opaque and needs no clearing first: the gradient covers the whole rectangle, so
// every pixel is set before the ribbons and text blend over it.
QImage About() {
    QImage image(300, 110, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 110);
    fill.setColorAt(0, QColor(60, 60, 60));
    fill.setColorAt(1, QColor(24, 24, 24));
    p.fillRect(image.rect(), fill);
    p.setRenderHint(QPainter::Antialiasing);
    Ribbons(p, QRectF(14, 15, 80, 80));
    p.setPen(QColor(240, 240, 240));
    p.setFont(Font(30, true));
    p.drawText(QRect(104, 20, 190, 44), Qt::AlignLeft | Qt::AlignVCenter, "Tessaline");
    p.setPen(QColor(170, 170, 170));
    p.setFont(Font(12, false));
    p.drawText(QRect(106, 64, 190, 24), Qt::AlignLeft | Qt::AlignVCenter, "Velto EG cassette printers");
    return image;
}

QImage Corner() {
    QImage image(40, 40, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(120, 120, 120), 2));
    p.drawLine(2, 38, 38, 38);
    p.drawLine(38, 2, 38, 38);
    p.setBrush(QColor(236, 0, 140));
    // Without this the dot would get the grey two-pixel outline of the lines. Its radius of 6
    // around 26 spans 20 to 32, clear of the lines at 38.
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(26, 26), 6, 6);
    return image;
}

// One column of the band: the texture repeats it across the client's width.
QImage Band() {
    // The colour changes only from top to bottom, so all 16 columns are alike and copies side by
    // side join without a seam. The blue line goes on last, over the gradient's bottom row, 17.
    QImage image(16, 18, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient fill(0, 0, 0, 18);
    fill.setColorAt(0, QColor(90, 90, 90));
    fill.setColorAt(1, QColor(44, 44, 44));
    p.fillRect(image.rect(), fill);
    p.fillRect(0, 17, 16, 1, QColor(0, 174, 239));
    return image;
}

enum class Look { Normal, Pressed, Hot };

// The size is fixed at 84 by 26 and the caption is centred in it. Hot changes the face and the
// outline but not the caption's colour; pressed also moves the caption one pixel right and down.
QImage Button(const char* caption, Look look) {
    const int width = 84, height = 26;
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const bool pressed = look == Look::Pressed;
    QLinearGradient fill(0, 0, 0, height);
    fill.setColorAt(0, pressed ? QColor(30, 30, 30) : look == Look::Hot ? QColor(110, 110, 110) : QColor(84, 84, 84));
    fill.setColorAt(1, pressed ? QColor(64, 64, 64) : look == Look::Hot ? QColor(64, 64, 64) : QColor(40, 40, 40));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(0.5, 0.5, width - 1, height - 1), 4, 4);
    p.fillPath(outline, fill);
    p.setPen(QPen(look == Look::Hot ? QColor(0, 174, 239) : QColor(140, 140, 140), 1));
    p.drawPath(outline);
    p.setFont(Font(11, true));
    p.setPen(QColor(235, 235, 235));
    const int shift = pressed ? 1 : 0;
    p.drawText(QRect(shift, shift, width, height), Qt::AlignCenter, caption);
    return image;
}

// A sheet leaving a printer, with an arrow round it.
QImage ReprintTool() {
    QImage image(16, 15, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(3, 1, 10, 8, Qt::white);
    p.setPen(QColor(40, 40, 40));
    // The far edges lie at 3 + 9 = 12 and 1 + 7 = 8, the last column and row of the 10 by 8 fill.
    p.drawRect(3, 1, 9, 7);
    // Painted after the sheet, whose bottom row, 8, it covers, so that the sheet seems to come out
    // of it.
    p.fillRect(1, 8, 14, 5, QColor(80, 80, 80));
    p.setPen(QPen(QColor(0, 140, 220), 1.5));
    // Angles are in sixteenths of a degree, counter-clockwise from three o'clock: the arc starts
    // at 30 degrees and sweeps 270 to end at 300, which leaves a quarter open.
    p.drawArc(QRectF(6, 3, 7, 7), 30 * 16, 270 * 16);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shell_pictures FOLDER\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    auto save = [&](const QImage& image, const char* name) {
        return image.save(QString::fromStdString(folder + "/" + name));
    };
    // This chain stops at the first failure, so the pictures after it are not drawn. The button
    // loop below still runs, as it saves before it looks at ok.
    bool ok = save(Logo(), "logo857.png") && save(Corner(), "corner907.png") && save(Band(), "band908.png") &&
              save(About(), "about867.png") && save(ReprintTool(), "reprint912.png");
    struct Buttons {
        int normal, pressed, hot;
        const char* caption;
    };
    const Buttons kButtons[] = {{900, 898, 899, "Reprint"}, {903, 901, 902, "Print"}, {906, 904, 905, "View file"}};
    // Three buttons in three states give nine files, such as button900.png for the normal
    // "Reprint". The temporary name string lives until the save call returns, so its c_str() is
    // valid throughout.
    for (const Buttons& b : kButtons)
        for (auto [id, look] : {std::pair{b.normal, Look::Normal}, {b.pressed, Look::Pressed}, {b.hot, Look::Hot}})
            ok = save(Button(b.caption, look), ("button" + std::to_string(id) + ".png").c_str()) && ok;
    return ok ? 0 : 1;
}
