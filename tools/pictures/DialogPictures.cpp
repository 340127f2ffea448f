// Draws the pictures of the print-option sheet's buttons (each in its normal, pressed and hot
// state) and the orientation strip of the General page, into the folder given.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The numbers go into the file names, so the normal Cancel picture becomes button876.png. The
// width is in pixels; the height is the same for all.
struct Button {
    int normal, pressed, hot;
    const char* caption;
    int width;
};

// The sheet's buttons and the About box's OK button.
const Button kButtons[] = {
    {876, 874, 875, "Cancel", 90}, {879, 877, 878, "Load Config...", 90}, {882, 880, 881, "OK", 90},
    {888, 886, 887, "Print", 90},  {891, 889, 890, "Save Config...", 90}, {894, 892, 893, "Save defaults", 96},
};
constexpr int kButtonHeight = 24;

enum class Look { Normal, Pressed, Hot };

// Paints one state from back to front: face, outline, caption. Pressed turns the gradient round,
// darker at the top (40 to 70), where normal runs from 96 down to 52.
QImage Face(const Button& button, Look look) {
    QImage image(button.width, kButtonHeight, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and the corners outside the rounded outline are not
    // painted later.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the one-pixel outline on pixel centres: at width 90 it runs
    // from 0.5 to 89.5, so it stays sharp and inside the image.
    const QRectF r(0.5, 0.5, button.width - 1, kButtonHeight - 1);
    QLinearGradient fill(0, 0, 0, kButtonHeight);
    const bool pressed = look == Look::Pressed;
    fill.setColorAt(0, pressed ? QColor(40, 40, 40) : look == Look::Hot ? QColor(118, 118, 118) : QColor(96, 96, 96));
    fill.setColorAt(1, pressed ? QColor(70, 70, 70) : look == Look::Hot ? QColor(72, 72, 72) : QColor(52, 52, 52));
    QPainterPath outline;
    outline.addRoundedRect(r, 5, 5);
    p.fillPath(outline, fill);
    p.setPen(QPen(look == Look::Hot ? QColor(255, 200, 60) : QColor(160, 160, 160), 1));
    p.drawPath(outline);
    QFont font("DejaVu Sans");
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(look == Look::Hot ? QColor(255, 230, 160) : QColor(240, 240, 240));
    const int shift = pressed ? 1 : 0;
    p.drawText(QRect(shift, shift, button.width, kButtonHeight), Qt::AlignCenter, button.caption);
    return image;
}

// The letter F in a 48 by 48 cell, black on white, as blocks: a stem, a top bar and a middle bar.
QImage Letter() {
    QImage cell(48, 48, QImage::Format_RGB32);
    cell.fill(Qt::white);
    QPainter p(&cell);
    p.fillRect(14, 8, 7, 32, Qt::black);
    p.fillRect(14, 8, 22, 7, Qt::black);
    p.fillRect(14, 21, 16, 6, Qt::black);
    return cell;
}

// Column c turned by c quarter turns counter-clockwise; rows: plain, negative, mirrored,
// mirrored negative; one grey pixel between cells.
QImage Strip() {
    // Four cells of 48 pixels, each followed by one grey pixel, make 4 * 49 = 196, so grey also
    // closes the right and bottom edges.
    QImage strip(196, 196, QImage::Format_RGB32);
    strip.fill(QColor(128, 128, 128));
    const QImage f = Letter();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            // Mirroring must come before turning: the other way round, columns 1 and 3 of the
            // mirrored rows would change places. With y pointing down, a negative angle turns
            // counter-clockwise.
            QImage cell = row >= 2 ? f.mirrored(true, false) : f;
            cell = cell.transformed(QTransform().rotate(-90.0 * column));
            if (row % 2) cell.invertPixels();
            QPainter(&strip).drawImage(column * 49, row * 49, cell);
        }
    return strip;
}

// Low byte first, as BMP files store numbers: 0x1234 is written as 34 12. Put32 relies on this and
// sends its low half first.
void Put16(std::string& out, unsigned v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); }
void Put32(std::string& out, unsigned v) { Put16(out, v & 0xFFFF), Put16(out, v >> 16); }

// A 16-colour BMP of black, grey and white pixels.
bool WriteBmp16(const QImage& image, const std::string& path) {
    // Two pixels share a byte and rows are padded to a multiple of four bytes: 196 pixels need 98
    // bytes and get a stride of 100.
    const int w = image.width(), h = image.height(), stride = ((w + 1) / 2 + 3) / 4 * 4;
    const unsigned palette[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
                                  0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::string out = "BM";
    // The pixels start after the 14-byte file header, the 40-byte info header and 16 palette
    // entries of 4 bytes, at 118.
    const unsigned offset = 14 + 40 + 64, size = offset + unsigned(stride * h);
    Put32(out, size), Put32(out, 0), Put32(out, offset);
    Put32(out, 40), Put32(out, unsigned(w)), Put32(out, unsigned(h)), Put16(out, 1), Put16(out, 4);
    Put32(out, 0), Put32(out, unsigned(stride * h)), Put32(out, 2835), Put32(out, 2835), Put32(out, 16), Put32(out, 0);
    for (unsigned c : palette) Put32(out, ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16));
    // A positive height in the header means that the bottom row is stored first.
    for (int y = h - 1; y >= 0; --y) {
        std::string row(size_t(stride), '\0');
        for (int x = 0; x < w; ++x) {
            const int grey = qGray(image.pixel(x, y));
            // The strip's grey of 128 becomes entry 7, its black and white entries 0 and 15.
            const int index = grey < 64 ? 0 : grey < 192 ? 7 : 15;
            // An even x fills the high half of its byte and an odd x the low half, so white then
            // grey gives 0xF7.
            row[size_t(x / 2)] = char(row[size_t(x / 2)] | (x % 2 ? index : index << 4));
        }
        out += row;
    }
    std::ofstream file(path, std::ios::binary);
    return bool(file << out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dialog_pictures <folder>\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const std::string folder = argv[1];
    bool ok = true;
    // The save stands before "&& ok", so one failed picture does not keep the others from being
    // written, yet the exit code still becomes 1.
    for (const Button& button : kButtons)
        for (auto [id, look] : {std::pair{button.normal, Look::Normal}, std::pair{button.pressed, Look::Pressed},
                                std::pair{button.hot, Look::Hot}})
            ok =
                Face(button, look).save(QString::fromStdString(folder + "/button" + std::to_string(id) + ".png")) && ok;
    ok = WriteBmp16(Strip(), folder + "/orientation.bmp") && ok;
    return ok ? 0 : 1;
}
