/*
 * Checks the text rules for Turkish: upper-casing single keys and whole words, an upper-casing
 * limited to ASCII, and conversion to and from the Windows-1254 code page. The two upper-casings
 * differ on purpose in what they do with i, and the code page conversion works character by
 * character, so a letter the page lacks affects only its own place.
 */
#include "core/text.h"
#include "support/testmain.h"

#include <QTest>

using namespace zep;

class TextTest : public QObject {
    Q_OBJECT
private slots:
    // Turkish has two pairs of this letter: i belongs to İ and ı to I. General upper-casing would
    // turn both small letters into I, so the rows keep the pairs apart. Characters outside the
    // Turkish and basic Latin letters pass unchanged.
    void upperFilter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("becomes");
        QTest::newRow("dotted i") << "i"
                                  << "İ";
        QTest::newRow("capital dotted İ") << "İ"
                                          << "İ";
        QTest::newRow("capital I") << "I"
                                   << "I";
        QTest::newRow("dotless ı") << "ı"
                                   << "I";
        QTest::newRow("ğ") << "ğ"
                           << "Ğ";
        QTest::newRow("Ğ") << "Ğ"
                           << "Ğ";
        QTest::newRow("ü") << "ü"
                           << "Ü";
        QTest::newRow("ş") << "ş"
                           << "Ş";
        QTest::newRow("ö") << "ö"
                           << "Ö";
        QTest::newRow("ç") << "ç"
                           << "Ç";
        QTest::newRow("a") << "a"
                           << "A";
        QTest::newRow("z") << "z"
                           << "Z";
        QTest::newRow("q") << "q"
                           << "Q";
        QTest::newRow("digit") << "7"
                               << "7";
        QTest::newRow("blank") << " "
                               << " ";
        QTest::newRow("other latin letter stays") << "é"
                                                  << "é";
        QTest::newRow("apostrophe") << "'"
                                    << "'";
    }
    void upperFilter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, becomes);
        QCOMPARE(QString(turkishUpperKey(typed[0])), becomes);
    }

    void upperWord() { QCOMPARE(turkishUpper(QStringLiteral("istanbul ığdır")), QStringLiteral("İSTANBUL IĞDIR")); }

    // Only a to z change here, so ç and ğ stay small and i becomes a plain I, where turkishUpper
    // gives İ.
    void asciiUpperLeavesTurkishLetters()
    {
        QCOMPARE(asciiUpper(QStringLiteral("çağ spor i")), QStringLiteral("çAğ SPOR I"));
    }

    void cp1254_data()
    {
        QTest::addColumn<QString>("ch");
        QTest::addColumn<int>("byte");
        QTest::newRow("Ç") << "Ç" << 199;
        QTest::newRow("Ğ") << "Ğ" << 208;
        QTest::newRow("Ö") << "Ö" << 214;
        QTest::newRow("Ü") << "Ü" << 220;
        QTest::newRow("İ") << "İ" << 221;
        QTest::newRow("Ş") << "Ş" << 222;
        QTest::newRow("ş (the mark)") << "ş" << 0xFE;
        QTest::newRow("ı") << "ı" << 0xFD;
        QTest::newRow("ğ") << "ğ" << 0xF0;
        QTest::newRow("euro") << "€" << 0x80;
        QTest::newRow("A") << "A" << 65;
    }
    void cp1254()
    {
        QFETCH(QString, ch);
        QFETCH(int, byte);
        // Each row is checked in both directions, so the two conversions can't drift apart: Ğ must
        // give 208 and 208 must give Ğ.
        QCOMPARE(cp1254Byte(ch[0]), byte);
        QCOMPARE(cp1254Char(static_cast<unsigned char>(byte)), ch[0]);
    }

    void cp1254Unrepresentable()
    {
        // Latin-1 letters whose bytes the Turkish page gives to Turkish letters.
        QCOMPARE(cp1254Byte(QChar(u'\u00D0')), -1);  // Ð
        // In Latin-1 this letter is byte 0xFE, which is ş in the Turkish page. Passing the code
        // through unchanged would silently turn one letter into another, so the answer is -1.
        QCOMPARE(cp1254Byte(QChar(u'\u00FE')), -1);  // þ
        QCOMPARE(cp1254Byte(QChar(u'\u0416')), -1);  // Cyrillic
        // A letter without a byte becomes a question mark, which keeps the length but loses the
        // letter.
        QCOMPARE(toCp1254(QStringLiteral("AЖB")), QByteArray("A?B"));
    }

    void cp1254RoundTrip()
    {
        // Each of these characters exists in the code page; only such text comes back unchanged.
        const QString s = QStringLiteral("ÇAĞ SPOR İZMİR şışğüöç");
        QCOMPARE(fromCp1254(toCp1254(s)), s);
    }
};

ZEP_TEST(TextTest)
#include "tst_text.moc"
