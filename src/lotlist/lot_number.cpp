/*
 * Reads Korean lot numbers and land categories out of text. parse_lot_number moves a Cursor once
 * from left to right over optional parts in a fixed order and accepts only if nothing is left
 * over. find_placed_lot relies on that strictness: it tries the parser at the start of each word
 * until a tail fits, and takes the words before it as the place. Categories are numbered from 1
 * throughout, so that 0 can mean none.
 */
#include "lotlist/lot_number.h"

#include "common/whitespace.h"

namespace navrik {

const char16_t LAND_CATEGORIES[28] = {u'전', u'답', u'과', u'목', u'임', u'광', u'염', u'대', u'장', u'학',
                                      u'차', u'주', u'창', u'도', u'철', u'제', u'천', u'구', u'유', u'양',
                                      u'수', u'공', u'체', u'원', u'종', u'사', u'묘', u'잡'};

std::uint8_t land_category(QChar c)
{
    // 전 gives 1 and 잡 gives 28.
    for (std::uint8_t i = 0; i < 28; ++i)
        if (LAND_CATEGORIES[i] == c.unicode())
            return std::uint8_t(i + 1);
    return 0;
}

std::uint8_t land_category_of(QStringView text)
{
    // The names of the cadastral law, in the order of LAND_CATEGORIES; 대 is often written 대지.
    static const char16_t* const NAMES[28] = {
        u"전",       u"답",       u"과수원",   u"목장용지", u"임야",     u"광천지",   u"염전",
        u"대",       u"공장용지", u"학교용지", u"주차장",   u"주유소용지", u"창고용지", u"도로",
        u"철도용지", u"제방",     u"하천",     u"구거",     u"유지",     u"양어장",   u"수도용지",
        u"공원",     u"체육용지", u"유원지",   u"종교용지", u"사적지",   u"묘지",     u"잡종지"};
    // A single character is looked up as a letter, anything longer as a full name. The letter is
    // not always the name's first: 공장용지 gives 9, the number of 장, while 공 alone gives 22, the
    // number of 공원.
    if (text.size() == 1)
        return land_category(text[0]);
    if (text == u"대지")
        return land_category(QChar(u'대'));
    for (std::uint8_t i = 0; i < 28; ++i)
        if (text == QStringView(NAMES[i]))
            return std::uint8_t(i + 1);
    return 0;
}

namespace {

bool is_lot_dash(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'-' || u == u'\u2010' || u == u'\u2013' || u == u'\u2014';
}

bool is_ascii_digit(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// A cursor over one text; every step skips nothing it is not told to.
struct Cursor {
    QStringView text;
    qsizetype at = 0;

    bool done() const { return at >= text.size(); }
    QChar peek() const { return done() ? QChar() : text[at]; }
    void skip_ws()
    {
        while (!done() && is_whitespace(text[at]))
            ++at;
    }
    bool take(QChar c)
    {
        if (done() || text[at] != c)
            return false;
        ++at;
        return true;
    }
    bool take(QStringView word)
    {
        // sliced() needs `at` to be no larger than the size; the steps of the cursor never move it
        // past the end, and at the end the slice is empty.
        if (!text.sliced(at).startsWith(word))
            return false;
        at += word.size();
        return true;
    }
    // A run of ASCII digits as a number no larger than `limit`.
    std::optional<std::uint32_t> number(std::uint32_t limit)
    {
        const qsizetype begin = at;
        std::uint64_t value = 0;
        while (!done() && is_ascii_digit(text[at])) {
            value = value * 10 + std::uint64_t(text[at].unicode() - u'0');
            // Checked after each digit, so a long run of digits stops early and cannot overflow.
            // With the limit 65535, "70000" fails at its fifth digit, when the value goes from
            // 7000 to 70000.
            if (value > limit)
                return std::nullopt;
            ++at;
        }
        // No digit at all is a failure, not the number 0.
        if (at == begin)
            return std::nullopt;
        return std::uint32_t(value);
    }
};

}  // namespace

std::optional<LotNumber> parse_lot_number(QStringView text)
{
    Cursor c{text};
    LotNumber lot;
    c.skip_ws();
    if (c.take(QChar(u'산'))) {
        lot.mountain = true;
        c.skip_ws();
    }
    const std::optional<std::uint32_t> main = c.number(MAX_MAIN);
    if (!main)
        return std::nullopt;
    lot.main = *main;
    // "12 - 3" is still 12-3; "12 3" is not a lot number (it could be 1-23 as well).
    const qsizetype after_main = c.at;
    c.skip_ws();
    if (!c.done() && is_lot_dash(c.peek())) {
        ++c.at;
        c.skip_ws();
        // Once a dash is taken a sub number must follow: "12-" is no lot number, rather than 12.
        const std::optional<std::uint32_t> sub = c.number(MAX_SUB);
        if (!sub)
            return std::nullopt;
        lot.sub = *sub;
    } else {
        c.at = after_main;
    }
    c.skip_ws();
    if (!c.done()) {
        // Only one letter is taken, and only if it is a category. "12대" is read, but "12대지" leaves
        // 지 behind and fails at the end. In "12번지" nothing is taken here, as 번 is no category.
        lot.category = land_category(c.peek());
        if (lot.category != 0)
            ++c.at;
        c.skip_ws();
    }
    if (c.take(u"번지"))
        c.skip_ws();
    // Any remainder rejects the whole text; find_placed_lot needs this to tell "5 12-3" from its
    // tail "12-3".
    if (!c.done())
        return std::nullopt;
    return lot;
}

QStringList words_of(QStringView text)
{
    QStringList words;
    qsizetype w = 0;
    while (w < text.size()) {
        while (w < text.size() && is_whitespace(text[w]))
            ++w;
        const qsizetype begin = w;
        while (w < text.size() && !is_whitespace(text[w]))
            ++w;
        if (w > begin)
            words.append(text.sliced(begin, w - begin).toString());
    }
    return words;
}

std::optional<PlacedLot> find_placed_lot(QStringView text)
{
    qsizetype at = 0;
    while (at < text.size() && is_whitespace(text[at]))
        ++at;
    const qsizetype first = at;
    while (at < text.size()) {
        // The longest tail that parses wins, as tails are tried from the left. In "읍내리 산 12-3" the
        // tail "산 12-3" is reached before "12-3", so 산 marks mountain land and does not end up in
        // the place.
        if (std::optional<LotNumber> lot = parse_lot_number(text.sliced(at))) {
            PlacedLot placed;
            placed.lot = *lot;
            placed.place = words_of(text.sliced(first, at - first));
            return placed;
        }
        // On to the next word.
        while (at < text.size() && !is_whitespace(text[at]))
            ++at;
        while (at < text.size() && is_whitespace(text[at]))
            ++at;
    }
    return std::nullopt;
}

}  // namespace navrik
