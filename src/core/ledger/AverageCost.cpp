#include "core/ledger/AverageCost.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

namespace {
struct Lot
{
    double shares;
    double unitCost;
};

// Below this a lot counts as used up: what is left of a share after sales of thirds.
constexpr double kNoShares = 1e-9;

qint64 dateKey(const QDateTime &date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

// Line numbers in date order; undated lines first, equal dates in the order given.
std::vector<qsizetype> dateOrder(const QList<TransactionLine> &lines)
{
    std::vector<qint64> keys;
    keys.reserve(size_t(lines.size()));
    for (const TransactionLine &line : lines)
        keys.push_back(dateKey(line.date));
    std::vector<qsizetype> order(size_t(lines.size()));
    std::iota(order.begin(), order.end(), 0);
    if (!std::is_sorted(keys.begin(), keys.end())) {
        std::stable_sort(order.begin(), order.end(), [&keys](qsizetype a, qsizetype b) {
            return keys[size_t(a)] < keys[size_t(b)];
        });
    }
    return order;
}

class Lots
{
public:
    void buy(double shares, double price)
    {
        if (shares > kNoShares)
            m_lots.push_back({shares, price});
    }

    // Takes shares from the oldest lots; the cost of what it took and how many it found.
    std::pair<double, double> take(double shares)
    {
        double cost = 0;
        double found = 0;
        while (shares > kNoShares && m_first < m_lots.size()) {
            Lot &lot = m_lots[m_first];
            const double taken = std::min(shares, lot.shares);
            cost += taken * lot.unitCost;
            found += taken;
            shares -= taken;
            lot.shares -= taken;
            if (lot.shares <= kNoShares)
                ++m_first;
        }
        return {cost, found};
    }

    void split(double shares)
    {
        const double held = this->held();
        if (held <= kNoShares) {
            buy(shares, 0); // nothing to spread over: the new shares cost nothing
            return;
        }
        const double factor = (held + shares) / held;
        if (factor <= 0) {
            m_first = m_lots.size();
            return;
        }
        for (size_t i = m_first; i < m_lots.size(); ++i) {
            m_lots[i].shares *= factor;
            m_lots[i].unitCost /= factor;
        }
    }

    double held() const
    {
        double shares = 0;
        for (size_t i = m_first; i < m_lots.size(); ++i)
            shares += m_lots[i].shares;
        return shares;
    }

    double cost() const
    {
        double cost = 0;
        for (size_t i = m_first; i < m_lots.size(); ++i)
            cost += m_lots[i].shares * m_lots[i].unitCost;
        return cost;
    }

private:
    std::vector<Lot> m_lots;
    size_t m_first = 0; // lots before it are used up
};
} // namespace

AverageCostResult averageCost(const QList<TransactionLine> &lines)
{
    Lots lots;
    AverageCostResult result;
    for (const qsizetype i : dateOrder(lines)) {
        const TransactionLine &line = lines.at(i);
        if (line.transaction == QLatin1String("Purchase")) {
            if (line.quantity >= 0)
                lots.buy(line.quantity, line.price);
            else
                lots.take(-line.quantity); // a purchase undone: its shares leave at cost
        } else if (line.transaction == QLatin1String("Sell")) {
            // A sale is stored negative; one typed positive by another program means the same.
            const auto [cost, found] = lots.take(std::abs(line.quantity));
            result.realisedGain += found * line.price - cost;
        } else if (line.transaction == QLatin1String("Split")) {
            lots.split(line.quantity);
        } else {
            continue;
        }
        result.quantity
                += line.transaction == QLatin1String("Sell") ? -std::abs(line.quantity) : line.quantity;
    }
    const double held = lots.held();
    if (result.quantity > kNoShares && held > kNoShares)
        result.average = lots.cost() / held;
    return result;
}
