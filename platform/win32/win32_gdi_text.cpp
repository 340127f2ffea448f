// Fonts, text output, DrawText layout and text measures. Glyphs come from the toolkit's font
// engine as a coverage mask, which is then written into the surface like every other drawing,
// clipped and rotated by the font's escapement.
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/win32/win32_gdi_objects.h"
#include "platform/win32/win32_gdi_pixels.h"

using namespace tess_gdi;

namespace tess_gdi {

QFont QFontOf(const LOGFONTA& log) {
    // Starts from the application's font, so whatever the LOGFONT leaves open keeps the look of
    // the toolkit.
    QFont font = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
    // The name may fill its array without a terminating zero, so the length search is bounded by
    // LF_FACESIZE.
    QString face = QString::fromLatin1(log.lfFaceName, static_cast<int>(strnlen(log.lfFaceName, LF_FACESIZE)));
    // The high four bits hold the family and the low two the pitch. In the choice below FF_ROMAN
    // is tested first and wins over a fixed pitch, while a fixed pitch wins over FF_SWISS.
    int family = log.lfPitchAndFamily & 0xF0;
    QFont::StyleHint hint = family == FF_ROMAN                                                   ? QFont::Serif
                            : family == FF_MODERN || (log.lfPitchAndFamily & 0x3) == FIXED_PITCH ? QFont::Monospace
                            : family == FF_SWISS                                                 ? QFont::SansSerif
                                                                                                 : QFont::AnyStyle;
    static const char* const kSystemFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif",
                                               "Microsoft Sans Serif", "System"};
    // An empty name or a classic system face keeps the application's family, unless the hint asks
    // for a monospaced or serif font, which is then requested by its generic name.
    bool systemFace = face.isEmpty();
    for (const char* s : kSystemFaces) systemFace = systemFace || face == QLatin1String(s);
    if (!systemFace) {
        font.setFamily(face);
    } else if (hint == QFont::Monospace) {
        font.setFamily(QStringLiteral("Monospace"));
    } else if (hint == QFont::Serif) {
        font.setFamily(QStringLiteral("Serif"));
    }
    if (hint != QFont::AnyStyle) font.setStyleHint(hint);
    if (log.lfHeight < 0) {
        // A negative height is the character height without internal leading: -13 means 13 pixels.
        font.setPixelSize(static_cast<int>(-log.lfHeight));
    } else if (log.lfHeight > 0) {
        // A positive height is the whole cell: scale the character height to fit it.
        QFont probe = font;
        // Measures the cell at 100 pixels and scales. If the cell is 125 high there, a wanted
        // height of 16 gives 16 * 100 / 125 = 12 pixels.
        probe.setPixelSize(100);
        QFontMetrics m(probe);
        int cell = std::max(1, m.ascent() + m.descent());
        font.setPixelSize(std::max(1, static_cast<int>(log.lfHeight * 100 / cell)));
    } else if (font.pixelSize() <= 0) {
        // Height 0 keeps the default size. A font sized in points reports a pixel size of -1, so
        // one is derived here from its metrics.
        font.setPixelSize(std::max(1, QFontMetrics(font).ascent() + QFontMetrics(font).descent() - 2));
    }
    if (log.lfWeight > 0) font.setWeight(static_cast<QFont::Weight>(std::clamp<int>(log.lfWeight, 1, 1000)));
    font.setItalic(log.lfItalic != 0);
    font.setUnderline(log.lfUnderline != 0);
    font.setStrikeOut(log.lfStrikeOut != 0);
    // Kerning would shift pairs of letters, and the single advances that DrawLine adds up when it
    // places characters one by one would drift from the width measured for the whole string.
    font.setKerning(false);
    if (log.lfQuality == NONANTIALIASED_QUALITY) font.setStyleStrategy(QFont::NoAntialias);
    else if (log.lfQuality == ANTIALIASED_QUALITY || log.lfQuality == CLEARTYPE_QUALITY)
        font.setStyleStrategy(QFont::PreferAntialias);
    if (log.lfWidth > 0) {
        // Comes after size, weight and style because all of them influence the average width. A
        // wanted width of 6 against an average of 8 gives a stretch of 75 percent.
        int average = std::max(1, QFontMetrics(font).averageCharWidth());
        font.setStretch(std::clamp(static_cast<int>(log.lfWidth * 100 / average), 1, 4000));
    }
    return font;
}

HFONT CreateFontFromQFont(const QFont& qfont) {
    auto font = std::make_shared<Font>();
    QFontMetrics m(qfont);
    // The LOGFONT is filled for code that reads it, such as GetTextMetricsA and Escapement;
    // drawing uses the QFont itself. The negative sign marks a character height.
    font->log.lfHeight =
        qfont.pixelSize() > 0 ? -qfont.pixelSize() : -std::max(1, m.ascent() + m.descent() - m.leading());
    font->log.lfWeight = qfont.weight();
    font->log.lfItalic = qfont.italic();
    font->log.lfUnderline = qfont.underline();
    font->log.lfStrikeOut = qfont.strikeOut();
    font->log.lfPitchAndFamily = qfont.fixedPitch() ? FIXED_PITCH : VARIABLE_PITCH;
    std::strncpy(font->log.lfFaceName, qfont.family().toUtf8().constData(), LF_FACESIZE - 1);
    font->qfont = qfont;
    // Makes FontOf return the stored QFont. Rebuilding it from the LOGFONT would lose whatever
    // that structure cannot express.
    font->fromQFont = true;
    return static_cast<HFONT>(Register(font));
}

}  // namespace tess_gdi

namespace {

QFont FontOf(const DC& dc) {
    const Font* f = dc.state.fontObj.get();
    // Without a selected font a zeroed LOGFONT is used, which QFontOf resolves to the
    // application's family and size.
    if (!f) return QFontOf(LOGFONTA{});
    return f->fromQFont ? f->qfont : QFontOf(f->log);
}

double Escapement(const DC& dc) {
    const Font* f = dc.state.fontObj.get();
    // The LOGFONT counts in tenths of a degree: 900 becomes 90 degrees.
    return f ? f->log.lfEscapement / 10.0 : 0.0;
}

int Advance(const QFontMetrics& m, const QString& s, int extra) {
    // The extra space follows every character, the last one included: three characters of 24
    // pixels together with an extra of 2 measure 30.
    return m.horizontalAdvance(s) + extra * static_cast<int>(s.size());
}

QString Text(LPCSTR text, int length) {
    if (!text) return QString();
    // A negative length means zero-terminated text. The length counts UTF-8 bytes, so the result
    // can have fewer characters than that.
    return QString::fromUtf8(text, length < 0 ? static_cast<int>(std::strlen(text)) : length);
}

struct Line {
    QString text;
    int mnemonic = -1;  // index of the underlined character
};

// Writes text with its top left corner at the logical point origin (before rotation by the
// font's escapement about that point), in the context's colours, without raster operation.
// underline: index of a mnemonic character, or -1. clip: an extra logical clip rectangle.
// Answers the text's advance width.
int DrawLine(DC& dc, const QString& text, POINT origin, int underline, const RECT* clip, bool opaque) {
    QFont font = FontOf(dc);
    QFontMetrics m(font);
    int extra = dc.state.charExtra;
    int width = Advance(m, text, extra), height = m.height();
    Raster raster(dc);
    // The width is answered even if nothing can be drawn.
    if (raster.Empty() || text.isEmpty()) return width;
    POINT o = dc.Offset();
    QTransform toDevice;
    // QTransform applies the step added last to the points first: the text is rotated about its
    // own corner and then moved to the origin. In the opposite order it would swing around the
    // device origin.
    toDevice.translate(origin.x + o.x, origin.y + o.y);
    toDevice.rotate(-Escapement(dc));  // counter-clockwise on a screen whose y runs down
    // Room for glyphs that reach beyond their advance (italics, overhangs).
    int slack = std::max(2, height / 3);
    QRectF cell(0, 0, width, height);
    // Limited to the surface bounds, so the two masks below do not grow with text that runs far
    // outside it.
    QRect box = toDevice.mapRect(cell.adjusted(-slack, -slack, slack, slack)).toAlignedRect() & raster.Bounds();
    // The clip rectangle is logical and gets the context's offset; it stays upright even when the
    // text is rotated.
    if (clip) box &= QRect(clip->left + o.x, clip->top + o.y, clip->right - clip->left, clip->bottom - clip->top);
    if (box.isEmpty()) return width;
    // Coverage of the glyphs (alpha) and of the background cell, drawn in box coordinates.
    QImage glyphs(box.size(), QImage::Format_Alpha8), back(box.size(), QImage::Format_Alpha8);
    // A new QImage has undefined contents, and stray values would show up as coverage.
    glyphs.fill(0);
    back.fill(0);
    // Device position first, then the shift into the box: with the box starting at x = 40, device
    // column 45 becomes mask column 5.
    QTransform local = toDevice * QTransform::fromTranslate(-box.left(), -box.top());
    {
        // The block ends the painter before the scan lines are read further down. Black serves as
        // full alpha, the one channel an Alpha8 image keeps.
        QPainter p(&glyphs);
        p.setTransform(local);
        p.setFont(font);
        p.setPen(Qt::black);
        if (extra) {
            int x = 0;
            for (QChar c : text) {
                p.drawText(QPointF(x, m.ascent()), QString(c));
                x += m.horizontalAdvance(c) + extra;
            }
        } else {
            p.drawText(QPointF(0, m.ascent()), text);
        }
        if (underline >= 0 && underline < text.size()) {
            // The trailing extra is taken off the right end so the line stays under the character.
            // With advances of 8 and an extra of 2, character 1 runs from 10 to 20 - 2 = 18.
            int x0 = Advance(m, text.left(underline), extra), x1 = Advance(m, text.left(underline + 1), extra) - extra;
            p.fillRect(QRectF(x0, m.ascent() + m.underlinePos(), std::max(1, x1 - x0), std::max(1, m.lineWidth())),
                       Qt::black);
        }
    }
    if (opaque) {
        QPainter p(&back);
        p.setTransform(local);
        // The background takes the plain cell without slack, so overhanging glyph parts lie on the
        // untouched surface.
        p.fillRect(cell, Qt::black);
    }
    Surface& s = *raster.Target();
    uint32_t textRaw = ColourToRaw(s, dc.state.textColour, &dc.state);
    uint32_t backRaw = ColourToRaw(s, dc.state.bkColour, &dc.state);
    // Converted to a raw value and back, so that blending aims at the colour the surface can
    // really hold and partly covered pixels match the fully covered ones.
    COLORREF textColour = RawToColour(s, textRaw);
    // Surfaces below 16 bits per pixel take no mixed colours: there, coverage of 128 or more
    // writes the text colour and anything less is left out.
    bool blend = s.bpp >= 16;
    for (int y = 0; y < box.height(); ++y) {
        const uchar* g = glyphs.constScanLine(y);
        const uchar* b = back.constScanLine(y);
        int dy = box.top() + y;
        raster.Span(dy, box.left(), box.left() + box.width(), [&](int dx) {
            int i = dx - box.left();
            // Must precede the glyph, because blending reads the pixel back and has to find the
            // new background there.
            if (b[i] >= 128) SetRaw(s, dx, dy, backRaw);
            int a = g[i];
            if (!a) return;
            if (!blend || a == 255) {
                if (a >= 128) SetRaw(s, dx, dy, textRaw);
                return;
            }
            COLORREF under = RawToColour(s, GetRaw(s, dx, dy));
            // Weighted mean with 127 added for rounding. White under black text at coverage 51
            // gives (255 * 204 + 127) / 255 = 204.
            auto mix = [a](int c0, int c1) { return (c0 * (255 - a) + c1 * a + 127) / 255; };
            COLORREF c = RGB(mix(GetRValue(under), GetRValue(textColour)), mix(GetGValue(under), GetGValue(textColour)),
                             mix(GetBValue(under), GetBValue(textColour)));
            SetRaw(s, dx, dy, ColourToRaw(s, c, &dc.state));
        });
    }
    return width;
}

// The top left corner of a text whose reference point (text alignment) is at (x, y).
POINT CellOrigin(const DC& dc, int x, int y, int width, const QFontMetrics& m) {
    UINT align = dc.state.textAlign;
    double dx = 0, dy = 0;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The whole mask is
    // therefore compared first; testing single bits first would take centred text for
    // right-aligned.
    if ((align & TA_CENTER) == TA_CENTER) dx = -width / 2;
    else if (align & TA_RIGHT) dx = -width;
    if ((align & TA_BASELINE) == TA_BASELINE) dy = -m.ascent();
    else if (align & TA_BOTTOM) dy = -m.height();
    // The offsets run along the rotated baseline.
    double a = Escapement(dc) * M_PI / 180.0;
    // Turns the offset by the escapement, with y running down. Right-aligned text of width 40 at
    // 90 degrees has dx = -40, so the origin moves 40 down and the text climbs back to the
    // reference point.
    return {x + static_cast<LONG>(std::lround(dx * std::cos(a) + dy * std::sin(a))),
            y + static_cast<LONG>(std::lround(-dx * std::sin(a) + dy * std::cos(a)))};
}

// Splits off mnemonic marks: "&&" is '&', '&' before another character underlines it.
Line StripPrefix(const QString& text, bool underline) {
    Line line;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            // The index is taken before the character is appended, so it refers to the stripped
            // text: "Save &As" gives "Save As" with index 5. The first mark wins, and marks are
            // removed even when underline is false.
            if (text[i] != '&' && underline && line.mnemonic < 0) line.mnemonic = static_cast<int>(line.text.size());
        } else if (text[i] == '&') {
            continue;  // a lone '&' at the end shows nothing
        }
        line.text += text[i];
    }
    return line;
}

QString ExpandTabs(const QString& s, const QFontMetrics& m) {
    if (!s.contains('\t')) return s;
    QString out;
    // Stops lie eight average characters apart. With an average of 6 they fall every 48 pixels, so
    // text 50 wide is padded with blanks until it reaches at least 96; text that ends exactly on a
    // stop moves on to the next.
    int stop = std::max(1, m.averageCharWidth() * 8);
    for (QChar c : s) {
        if (c != '\t') {
            out += c;
            continue;
        }
        int w = m.horizontalAdvance(out);
        int next = (w / stop + 1) * stop;
        while (m.horizontalAdvance(out) < next) out += ' ';
    }
    return out;
}

// Breaks a paragraph into lines no wider than width at blanks; a word wider than the width
// stays whole on its own line.
std::vector<QString> Wrap(const QString& para, const QFontMetrics& m, int width) {
    std::vector<QString> lines;
    QString current;
    int i = 0, n = static_cast<int>(para.size());
    while (i < n) {
        int j = i;
        while (j < n && para[j] != ' ') ++j;
        QString word = para.mid(i, j - i);
        int k = j;
        while (k < n && para[k] == ' ') ++k;
        QString candidate = current + word;
        // The blanks after a word are added once the word has been placed, so they do not push it
        // over the limit. The test for an empty line lets an overlong word stand alone instead of
        // producing an empty line before it.
        if (!current.isEmpty() && m.horizontalAdvance(candidate) > width) {
            while (current.endsWith(' ')) current.chop(1);
            lines.push_back(current);
            current = word;
        } else {
            current = candidate;
        }
        current += para.mid(j, k - j);
        i = k;
    }
    while (current.endsWith(' ')) current.chop(1);
    // Also runs for an empty paragraph, which yields one empty line and so keeps its height in the
    // layout.
    lines.push_back(current);
    return lines;
}

}  // namespace

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* log) {
    if (!log) return nullptr;
    auto font = std::make_shared<Font>();
    font->log = *log;
    // Forces a terminator into the copy; the caller's structure is not touched.
    font->log.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(font));
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                         DWORD quality, DWORD pitchAndFamily, LPCSTR faceName) {
    // Zeroed first, so the copy of at most LF_FACESIZE - 1 bytes stays terminated, and a null face
    // name leaves an empty one, which selects the application's family.
    LOGFONTA log{};
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    // Compared with zero before narrowing: a plain cast to BYTE would turn a flag value of 0x100
    // into 0.
    log.lfItalic = static_cast<BYTE>(italic != 0);
    log.lfUnderline = static_cast<BYTE>(underline != 0);
    log.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirectA(&log);
}

BOOL WINAPI TextOutA(HDC hdc, int x, int y, LPCSTR text, int length) {
    auto dc = FindDC(hdc);
    if (!dc || (!text && length)) return FALSE;
    QString s = Text(text, length);
    QFontMetrics m(FontOf(*dc));
    bool updateCP = dc->state.textAlign & TA_UPDATECP;
    // With TA_UPDATECP the coordinates passed in are ignored in favour of the current position,
    // which is moved past the text afterwards.
    if (updateCP) x = dc->state.position.x, y = dc->state.position.y;
    int width = Advance(m, s, dc->state.charExtra);
    POINT origin = CellOrigin(*dc, x, y, width, m);
    DrawLine(*dc, s, origin, -1, nullptr, dc->state.bkMode == OPAQUE);
    if (updateCP) {
        double a = Escapement(*dc) * M_PI / 180.0;
        // Moves by the advance width along the baseline; y is subtracted because it grows
        // downwards. At 90 degrees a width of 40 moves the position 40 up.
        dc->state.position.x += static_cast<LONG>(std::lround(width * std::cos(a)));
        dc->state.position.y -= static_cast<LONG>(std::lround(width * std::sin(a)));
    }
    return TRUE;
}

BOOL WINAPI ExtTextOutA(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                        const INT* dx) {
    auto dc = FindDC(hdc);
    if (!dc) return FALSE;
    if (rect && (options & ETO_OPAQUE)) {
        // Fills before the text is examined, so a call with empty text still paints the rectangle.
        HBRUSH back = CreateSolidBrush(dc->state.bkColour);
        FillRect(hdc, rect, back);
        DeleteObject(back);
    }
    QString s = Text(text, static_cast<int>(length));
    if (s.isEmpty()) return TRUE;
    QFontMetrics m(FontOf(*dc));
    const RECT* clip = (options & ETO_CLIPPED) ? rect : nullptr;
    // Once the rectangle has been filled, the character cells do not paint their background again.
    bool opaque = dc->state.bkMode == OPAQUE && !(rect && (options & ETO_OPAQUE));
    if (!dx) {
        POINT origin = CellOrigin(*dc, x, y, Advance(m, s, dc->state.charExtra), m);
        DrawLine(*dc, s, origin, -1, clip, opaque);
        return TRUE;
    }
    // Given advances: each character at its own place along the baseline.
    int total = 0;
    // The given advances replace the measured width for alignment too. For 10, 12 and 9 the total
    // is 31 and the characters start at 0, 10 and 22 along the baseline.
    for (int i = 0; i < s.size(); ++i) total += dx[i];
    POINT origin = CellOrigin(*dc, x, y, total, m);
    double a = Escapement(*dc) * M_PI / 180.0;
    int along = 0;
    for (int i = 0; i < s.size(); ++i) {
        POINT at = {origin.x + static_cast<LONG>(std::lround(along * std::cos(a))),
                    origin.y - static_cast<LONG>(std::lround(along * std::sin(a)))};
        DrawLine(*dc, QString(s[i]), at, -1, clip, opaque);
        along += dx[i];
    }
    return TRUE;
}

int WINAPI DrawTextA(HDC hdc, LPCSTR text, int length, LPRECT rect, UINT format) {
    auto dc = FindDC(hdc);
    if (!dc || !rect || (!text && length)) return 0;
    QString all = Text(text, length);
    QFontMetrics m(FontOf(*dc));
    int lineHeight = m.height() + ((format & DT_EXTERNALLEADING) ? std::max(0, m.leading()) : 0);
    int width = rect->right - rect->left;
    bool prefix = !(format & DT_NOPREFIX);
    // DT_HIDEPREFIX still strips the marks but draws no underline; DT_NOPREFIX leaves every '&' in
    // the text.
    bool underline = prefix && !(format & DT_HIDEPREFIX);

    // Paragraphs, then lines.
    std::vector<QString> paras;
    if (format & DT_SINGLELINE) {
        QString one = all;
        // The pair is replaced first so that it becomes one blank rather than two.
        one.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace('\n', ' ').replace('\r', ' ');
        paras.push_back(one);
    } else if (!all.isEmpty()) {
        QString t = all;
        // Pairs go first here as well, or each would produce an extra empty paragraph. Empty text
        // yields no paragraph at all and thus height 0, whereas DT_SINGLELINE yields one line.
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace('\r', '\n');
        for (const QString& p : t.split('\n')) paras.push_back(p);
    }
    std::vector<Line> lines;
    for (const QString& para : paras) {
        // Marks are stripped before measuring, so they count neither for wrapping nor for
        // alignment.
        Line stripped = prefix ? StripPrefix(para, underline) : Line{para, -1};
        if (format & DT_EXPANDTABS) stripped.text = ExpandTabs(stripped.text, m);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            int consumed = 0;
            for (const QString& piece : Wrap(stripped.text, m, width)) {
                Line line{piece, -1};
                // Wrap returns bare text, so each piece is located again, searching from the end
                // of the previous one so that a repeated word is not found too early. "Save &File"
                // has its mark at 5; broken in two, "File" is found at 5 and its mark becomes 0.
                int at = static_cast<int>(stripped.text.indexOf(piece, consumed));
                if (stripped.mnemonic >= at && at >= 0 && stripped.mnemonic < at + piece.size())
                    line.mnemonic = stripped.mnemonic - at;
                if (at >= 0) consumed = at + static_cast<int>(piece.size());
                lines.push_back(line);
            }
        } else {
            lines.push_back(stripped);
        }
    }
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // DT_PATH_ELLIPSIS shortens in the middle and takes precedence when combined with the
        // other two, which shorten at the end.
        Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        for (Line& line : lines) {
            if (m.horizontalAdvance(line.text) <= width) continue;
            line.text = m.elidedText(line.text, mode, std::max(0, width));
            // Drops an underline that would fall on or after the last character of the shortened
            // text.
            if (line.mnemonic >= line.text.size() - 1) line.mnemonic = -1;
        }
        if ((format & DT_MODIFYSTRING) && text && length != 0 && lines.size() == 1) {
            // The caller's buffer holds the shortened text; it has room for four more bytes.
            QByteArray out = lines[0].text.toUtf8();
            // The size must stay below the room so that the terminating zero fits: for a length of
            // 10 up to 13 bytes are written plus the zero. A longer result leaves the buffer
            // unchanged.
            int room = (length < 0 ? static_cast<int>(std::strlen(text)) : length) + 4;
            if (out.size() < room)
                std::memcpy(const_cast<char*>(text), out.constData(), static_cast<size_t>(out.size()) + 1);
        }
    }
    int textWidth = 0;
    for (const Line& line : lines) textWidth = std::max(textWidth, m.horizontalAdvance(line.text));
    int textHeight = lineHeight * static_cast<int>(lines.size());
    // Just measures: the right and bottom edges are moved to fit the text and nothing is drawn.
    // Word breaking has already used the width the caller passed in.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + textWidth;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }
    int y = rect->top;
    // Vertical placement applies to a single line only.
    if (format & DT_SINGLELINE) {
        // In a rectangle from 10 to 40 a line of height 16 starts at 10 + (30 - 16) / 2 = 17.
        if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
    }
    int top = y;
    const RECT* clip = (format & DT_NOCLIP) ? nullptr : rect;
    for (const Line& line : lines) {
        int w = m.horizontalAdvance(line.text);
        int x = rect->left;
        // For a line wider than the rectangle the difference is negative and the text sticks out
        // on both sides, where the clip cuts it unless DT_NOCLIP is set.
        if (format & DT_CENTER) x = rect->left + (width - w) / 2;
        else if (format & DT_RIGHT) x = rect->right - w;
        DrawLine(*dc, line.text, POINT{x, y}, line.mnemonic, clip, dc->state.bkMode == OPAQUE);
        y += lineHeight;
    }
    // For a vertically placed single line the answer is the distance from the rectangle's top to
    // the bottom of the text: 7 + 16 = 23 in the centred example above.
    return (format & (DT_VCENTER | DT_BOTTOM)) && (format & DT_SINGLELINE) ? top - rect->top + textHeight : textHeight;
}

BOOL WINAPI GetTextExtentPoint32A(HDC hdc, LPCSTR text, int length, LPSIZE size) {
    auto dc = FindDC(hdc);
    if (!dc || !size || (!text && length)) return FALSE;
    // Measures with the same Advance as TextOutA, so the width matches how far that moves the
    // position. The height is one line's, even for empty text.
    QFontMetrics m(FontOf(*dc));
    QString s = Text(text, length);
    *size = {Advance(m, s, dc->state.charExtra), m.height()};
    return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC hdc, LPTEXTMETRICA tm) {
    auto dc = FindDC(hdc);
    if (!dc || !tm) return FALSE;
    QFont font = FontOf(*dc);
    QFontMetrics m(font);
    *tm = TEXTMETRICA{};
    tm->tmHeight = m.height();
    tm->tmAscent = m.ascent();
    tm->tmDescent = m.descent();
    // A font sized in points has no pixel size; the full height then stands in and the internal
    // leading becomes 0. With a height of 16 and a pixel size of 13 it is 3.
    int em = font.pixelSize() > 0 ? font.pixelSize() : m.height();
    tm->tmInternalLeading = std::max(0, m.height() - em);
    tm->tmExternalLeading = std::max(0, m.leading());
    tm->tmAveCharWidth = m.averageCharWidth();
    tm->tmMaxCharWidth = m.maxWidth();
    tm->tmWeight = font.weight();
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = 96;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFF;
    tm->tmDefaultChar = '?';
    tm->tmBreakChar = ' ';
    tm->tmItalic = font.italic();
    tm->tmUnderlined = font.underline();
    tm->tmStruckOut = font.strikeOut();
    // The low bit is set for a variable-pitch font; outline fonts set 0x06.
    tm->tmPitchAndFamily = static_cast<BYTE>((font.fixedPitch() ? 0 : 1) | 0x06 |
                                             (dc->state.fontObj ? dc->state.fontObj->log.lfPitchAndFamily & 0xF0 : 0));
    // Read from the LOGFONT, as the QFont does not carry it.
    tm->tmCharSet = dc->state.fontObj ? dc->state.fontObj->log.lfCharSet : ANSI_CHARSET;
    return TRUE;
}

int WINAPI GetTextFaceA(HDC hdc, int count, LPSTR face) {
    auto dc = FindDC(hdc);
    if (!dc) return 0;
    // The name comes from the resolved font, so for a classic system face it is the family
    // actually chosen, not the one in the LOGFONT.
    QByteArray name = FontOf(*dc).family().toUtf8();
    // Without a buffer the answer is the size needed, terminator included; with one it is the
    // number of bytes copied, without the terminator. A count of 5 cuts a longer name to 4 bytes.
    if (!face) return static_cast<int>(name.size()) + 1;
    if (count <= 0) return 0;
    int n = std::min(count - 1, static_cast<int>(name.size()));
    std::memcpy(face, name.constData(), static_cast<size_t>(n));
    face[n] = 0;
    return n;
}

int WINAPI SetTextCharacterExtra(HDC hdc, int extra) {
    auto dc = FindDC(hdc);
    // A special value marks failure because 0 is an ordinary previous setting.
    if (!dc) return static_cast<int>(0x80000000u);
    int old = dc->state.charExtra;
    dc->state.charExtra = extra;
    return old;
}
