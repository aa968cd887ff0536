#pragma once

#include <QByteArrayView>

// Splits rich text format bytes into groups, control words, control symbols, hex escapes and
// runs of literal text. It never allocates and never looks back, so any input of any size is
// read in one linear pass; malformed input only yields odd tokens, never an error.
class RtfTokenizer
{
public:
    enum class Kind {
        End,
        GroupOpen,
        GroupClose,
        ControlWord, // name, and parameter when hasParameter
        ControlSymbol, // symbol: the character after the back-slash
        HexByte, // byte: the value of a \'hh escape
        Text, // text: literal bytes, without line ends or other control characters
    };

    struct Token
    {
        Kind kind = Kind::End;
        QByteArrayView name = {};
        QByteArrayView text = {};
        int parameter = 0;
        bool hasParameter = false;
        char symbol = 0;
        unsigned char byte = 0;
    };

    explicit RtfTokenizer(QByteArrayView input)
        : m_input(input)
    { }

    Token next();
    // Steps over raw binary data (the bytes after \binN), as much of it as the input holds.
    void skipBytes(qint64 count);
    qsizetype position() const { return m_pos; }

private:
    Token controlWord();
    Token controlSymbol();

    QByteArrayView m_input;
    qsizetype m_pos = 0;
};
