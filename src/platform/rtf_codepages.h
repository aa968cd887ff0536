#pragma once

#include <QByteArrayView>
#include <QString>

#include <map>
#include <memory>

class QStringDecoder;

// The 8-bit encodings that rich text format files name: the document's \ansicpg and each
// font's \fcharset.
namespace RtfCodePages {

// Stands for the code page of the Symbol font family, whose bytes are glyph numbers.
inline constexpr int kSymbol = -2;
// Stands for "the document's own code page" (\fcharset 0 and 1 fonts, fonts without a charset).
inline constexpr int kDocument = 0;

// The code page that a \fcharsetN value selects: kDocument, kSymbol or a Windows code page.
int fromCharset(int charset);

// Decodes bytes of one code page. Windows-1252 uses the program's own table; the others use
// the system's converters (ICU) where it has them and fall back to Windows-1252 where not.
class Decoder
{
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;

    QString decode(int codePage, QByteArrayView bytes);
    // Whether the code page decodes as itself rather than as the Windows-1252 fallback.
    bool supports(int codePage);

private:
    QStringDecoder *decoderFor(int codePage);

    std::map<int, std::unique_ptr<QStringDecoder>> m_decoders;
};

} // namespace RtfCodePages
