#include "platform/rtf_tokenizer.h"

#include <array>
#include <climits>

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Bytes that end a run of literal text: the three special characters and every control
// character but the tab (line ends are not text in this format; other control bytes are noise).
constexpr std::array<bool, 256> kEndsText = [] {
    std::array<bool, 256> table {};
    for (int c = 0; c < 0x20; ++c)
        table[c] = c != '\t';
    table['\\'] = table['{'] = table['}'] = true;
    return table;
}();

} // namespace

RtfTokenizer::Token RtfTokenizer::next()
{
    const qsizetype size = m_input.size();
    while (m_pos < size) {
        const char c = m_input[m_pos];
        switch (c) {
        case '{':
            ++m_pos;
            return {.kind = Kind::GroupOpen};
        case '}':
            ++m_pos;
            return {.kind = Kind::GroupClose};
        case '\\':
            ++m_pos;
            if (m_pos >= size)
                return {};
            return isLetter(m_input[m_pos]) ? controlWord() : controlSymbol();
        default:
            break;
        }
        if (kEndsText[static_cast<unsigned char>(c)]) {
            ++m_pos;
            continue;
        }
        const qsizetype start = m_pos;
        while (m_pos < size && !kEndsText[static_cast<unsigned char>(m_input[m_pos])])
            ++m_pos;
        return {.kind = Kind::Text, .text = m_input.sliced(start, m_pos - start)};
    }
    return {};
}

RtfTokenizer::Token RtfTokenizer::controlWord()
{
    const qsizetype size = m_input.size();
    const qsizetype start = m_pos;
    while (m_pos < size && isLetter(m_input[m_pos]))
        ++m_pos;
    Token token {.kind = Kind::ControlWord, .name = m_input.sliced(start, m_pos - start)};

    bool negative = false;
    if (m_pos + 1 < size && m_input[m_pos] == '-' && isDigit(m_input[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < size && isDigit(m_input[m_pos])) {
        // Any number of digits is read, but the value saturates instead of overflowing.
        long long value = 0;
        while (m_pos < size && isDigit(m_input[m_pos])) {
            if (value <= INT_MAX)
                value = value * 10 + (m_input[m_pos] - '0');
            ++m_pos;
        }
        if (value > INT_MAX)
            value = INT_MAX;
        token.hasParameter = true;
        token.parameter = negative ? -static_cast<int>(value) : static_cast<int>(value);
    }
    // One space after a control word is its delimiter, not text.
    if (m_pos < size && m_input[m_pos] == ' ')
        ++m_pos;
    return token;
}

RtfTokenizer::Token RtfTokenizer::controlSymbol()
{
    const qsizetype size = m_input.size();
    const char symbol = m_input[m_pos++];
    if (symbol == '\'') {
        if (m_pos + 1 < size) {
            const int high = hexValue(m_input[m_pos]);
            const int low = hexValue(m_input[m_pos + 1]);
            if (high >= 0 && low >= 0) {
                m_pos += 2;
                return {.kind = Kind::HexByte, .byte = static_cast<unsigned char>(high * 16 + low)};
            }
        }
        // A broken escape stands for nothing; what follows it is read as usual.
    }
    return {.kind = Kind::ControlSymbol, .symbol = symbol};
}

void RtfTokenizer::skipBytes(qint64 count)
{
    if (count <= 0)
        return;
    m_pos += static_cast<qsizetype>(qMin<qint64>(count, m_input.size() - m_pos));
}
