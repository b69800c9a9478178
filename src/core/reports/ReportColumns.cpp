#include "core/reports/ReportColumns.h"

#include <algorithm>
#include <numeric>

namespace {
using Kind = ReportColumn::Kind;

// Takes up to `amount` from the widths in proportion to what each can give; returns what it took.
double takeFrom(std::vector<double> &widths, const std::vector<double> &canGive, double amount)
{
    const double available = std::accumulate(canGive.begin(), canGive.end(), 0.0);
    if (available <= 0 || amount <= 0)
        return 0;
    const double taken = std::min(amount, available);
    for (size_t i = 0; i < widths.size(); ++i)
        widths[i] -= canGive[i] * (taken / available);
    return taken;
}

QString cutToFit(const QString &text, double room, const TextWidth &width)
{
    const QString ellipsis(QChar(0x2026));
    if (width(ellipsis) > room)
        return {};
    // The longest start that fits with the ellipsis after it.
    qsizetype low = 0, high = text.size() - 1;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (width(QString(text.left(mid) + ellipsis)) <= room)
            low = mid;
        else
            high = mid - 1;
    }
    if (low > 0 && text.at(low - 1).isHighSurrogate())
        --low;
    return text.left(low) + ellipsis;
}
} // namespace

std::vector<FittedColumn>
fitColumns(const std::vector<ReportColumn> &columns, const std::vector<double> &needed, double pageRight)
{
    const size_t n = columns.size();
    if (n == 0)
        return {};
    // Each column's place, gap included, as laid out; and what each wants.
    std::vector<double> widths(n);
    std::vector<double> wanted(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        const double end = i + 1 < n ? columns[i + 1].left : pageRight;
        widths[i] = std::max(end - columns[i].left, 0.0);
        if (columns[i].kind != Kind::Text) {
            wanted[i] = (i < needed.size() ? std::max(needed[i], 0.0) : 0.0) + kColumnGap;
            widths[i] = std::max(widths[i], wanted[i]);
        }
    }
    double excess = std::accumulate(widths.begin(), widths.end(), 0.0) - (pageRight - columns[0].left);

    std::vector<double> canGive(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        if (columns[i].kind == Kind::Text)
            canGive[i] = std::max(widths[i] - (columns[i].minWidth + kColumnGap), 0.0);
    }
    excess -= takeFrom(widths, canGive, excess);
    for (size_t i = 0; i < n; ++i)
        canGive[i] = columns[i].kind == Kind::Text ? 0.0 : std::max(widths[i] - wanted[i], 0.0);
    excess -= takeFrom(widths, canGive, excess);
    if (excess > 1e-9) {
        // The page cannot hold every text: the room the text columns leave is shared out, each
        // column getting what it needs up to an equal share of what is still to give, so as
        // many columns as can show all their texts.
        std::vector<size_t> shared;
        double room = pageRight - columns[0].left;
        for (size_t i = 0; i < n; ++i) {
            if (columns[i].kind == Kind::Text)
                room -= widths[i];
            else
                shared.push_back(i);
        }
        std::sort(shared.begin(), shared.end(), [&](size_t a, size_t b) { return widths[a] < widths[b]; });
        for (size_t k = 0; k < shared.size(); ++k) {
            const double share = std::max(room, 0.0) / double(shared.size() - k);
            widths[shared[k]] = std::min(widths[shared[k]], share);
            room -= widths[shared[k]];
        }
    }

    std::vector<FittedColumn> fitted(n);
    double left = columns[0].left;
    for (size_t i = 0; i < n; ++i) {
        fitted[i] = {left, left + std::max(widths[i] - kColumnGap, 0.0), columns[i].kind};
        left += widths[i];
    }
    return fitted;
}

PlacedText placeText(double left,
                     double right,
                     const QString &text,
                     bool alignRight,
                     Overflow overflow,
                     const TextWidth &width)
{
    // A column fitted to its widest text holds it, whatever the last bit of the sums.
    const double room = right - left + 1e-9;
    QString shown = text;
    double w = width(shown);
    if (w > room) {
        if (overflow == Overflow::Cut) {
            shown = cutToFit(text, room, width);
        } else {
            const QString hash(QLatin1Char('#'));
            shown = QString(repeatsThatFit(3, width(hash), room), QLatin1Char('#'));
        }
        w = width(shown);
    }
    return {alignRight ? right - w : left, shown};
}

PlacedText placeCell(const FittedColumn &column, const QString &text, const TextWidth &width)
{
    return placeText(column.left,
                     column.right,
                     text,
                     column.kind == Kind::Number,
                     column.kind == Kind::Text ? Overflow::Cut : Overflow::Hash,
                     width);
}

PlacedText placeHeading(const FittedColumn &column, const QString &text, const TextWidth &width)
{
    return placeText(column.left, column.right, text, column.kind == Kind::Number, Overflow::Cut, width);
}

int repeatsThatFit(int count, double unitWidth, double width)
{
    if (unitWidth <= 0)
        return std::max(count, 0);
    return std::clamp(int(width / unitWidth + 1e-9), 0, std::max(count, 0));
}
