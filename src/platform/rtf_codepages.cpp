/*
 * Turns the charset and code page numbers of a rich text file into text. A charset is first mapped
 * to a code page; decode() then takes Windows-1252 and the Symbol font through the program's own
 * table and asks decoderFor() for a converter for anything else. Converters are made on first use
 * and kept in the Decoder, so decode() and supports() share them and both change that cache.
 */
#include "platform/rtf_codepages.h"

#include "platform/text_decoding.h"

#include <QStringDecoder>

namespace RtfCodePages {

namespace {

// The converter names that the system knows the Windows code pages by; the numbered Windows
// ones fall out of the rule below.
const char *converterName(int codePage)
{
    switch (codePage) {
    case 437:
        return "IBM437";
    case 850:
        return "IBM850";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 1361:
        return "johab";
    case 10000:
        return "macintosh";
    case 65001:
        return "UTF-8";
    default:
        return nullptr;
    }
}

// Where the Symbol font has a character that is also a common text character, so that list
// bullets written in that font read as bullets.
QChar fromSymbolByte(unsigned char byte)
{
    switch (byte) {
    case 0xB7:
        return QChar(0x2022);
    case 0xA7:
        return QChar(0x25AA);
    default:
        // A null character means "no mapping", and decode() then keeps the Windows-1252 reading of
        // the byte.
        return QChar();
    }
}

} // namespace

int fromCharset(int charset)
{
    switch (charset) {
    case 0: // ANSI
        return 1252;
    case 2: // Symbol
        return kSymbol;
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default: // 1 (default) and unknown values: the document's code page
        return kDocument;
    }
}

// Defined here because destroying the map's unique_ptrs needs the full QStringDecoder type, which
// the header only forward-declares.
Decoder::Decoder() = default;
Decoder::~Decoder() = default;

// Returns null when there is no converter. The map keeps ownership, and as entries are never
// erased the pointer lasts as long as the Decoder.
QStringDecoder *Decoder::decoderFor(int codePage)
{
    auto it = m_decoders.find(codePage);
    if (it == m_decoders.end()) {
        QByteArray name;
        if (const char *known = converterName(codePage))
            name = known;
        else if (codePage == 874 || (codePage >= 1250 && codePage <= 1258))
            name = "windows-" + QByteArray::number(codePage);
        std::unique_ptr<QStringDecoder> decoder;
        if (!name.isEmpty()) {
            decoder = std::make_unique<QStringDecoder>(name.constData(),
                                                       QStringConverter::Flag::Stateless);
            if (!decoder->isValid())
                decoder.reset();
        }
        // A null result is stored too, so an unknown code page is looked up only once.
        it = m_decoders.emplace(codePage, std::move(decoder)).first;
    }
    return it->second.get();
}

bool Decoder::supports(int codePage) { return codePage == 1252 || decoderFor(codePage); }

QString Decoder::decode(int codePage, QByteArrayView bytes)
{
    if (codePage == kSymbol) {
        QString text = TextDecoding::fromWindows1252(bytes);
        for (qsizetype i = 0; i < text.size(); ++i) {
            // Using one index for both relies on the table giving one character per byte: 0xB7 at
            // position 3 replaces text[3] with U+2022.
            const QChar mapped = fromSymbolByte(static_cast<unsigned char>(bytes[i]));
            if (!mapped.isNull())
                text[i] = mapped;
        }
        return text;
    }
    if (codePage != 1252) {
        if (QStringDecoder *decoder = decoderFor(codePage)) {
            QString text = decoder->decode(bytes);
            // The converter is reused, so half a double-byte character at the end of these bytes
            // must not affect the next call.
            decoder->resetState();
            return text;
        }
    }
    // Also reached by kDocument (0), which has no converter name.
    return TextDecoding::fromWindows1252(bytes);
}

} // namespace RtfCodePages
