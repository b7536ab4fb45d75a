/*
 * Checks whether the role has enough of something and, if not, leads the player through buying the
 * difference. Role resources go through resource() to base(), which buys items and uses them;
 * silver goes to buyCoin(), and gold only to the recharge dialog. Both purchase paths open a popup
 * and, when a purchase is confirmed, look up the shop record again, check gold and allowance, and
 * send the request. The continuation waits for a successful answer when something is bought.
 */
#include "views/popups/PropsMiss.h"

#include <cmath>
#include <memory>

#include "lib/Log.h"
#include "lib/Utils.h"
#include "data/Common.h"
#include "models/ModelRequest.h"
#include "models/RoleModels.h"
#include "models/ShopModels.h"
#include "data/TableMetaHelper.h"
#include "sdk/AnalyticsUtil.h"
#include "views/DialogView.h"
#include "views/ScreenHooks.h"
#include "views/popups/MissView.h"

namespace qz {

namespace {

constexpr auto number = &ModelRequest::number;
constexpr const char* kRechargeText = "还需要 %d 金币，是否前往充值？";
constexpr const char* kVipText = "您的VIP等级不够，是否前往充值？";

// Without a current role the field reads as 0, so the whole need counts as missing.
double roleField(const char* field) {
    const auto role = RoleModels::curRole();
    return role ? number(role->field(field)) : 0;
}

// Rounds to the nearest whole number: 19.9999 out of a floating-point field becomes 20, where a
// plain cast would cut it to 19.
std::int64_t whole(double value) {
    return static_cast<std::int64_t>(std::llround(value));
}

void run(const PropsMiss::Done& done) {
    if (done) done();
}

// With an empty hook nothing counts as held, so base() offers to buy the full number.
int held(int itemId) {
    if (const auto& count = ScreenHooks::shared().outfitCount) return count(itemId);
    printLog("VIEW", "NatureModels.getOutfitCount is not available yet: 0 held");
    return 0;
}

void use(int itemId, std::int64_t count) {
    if (const auto& use = PropsMiss::hooks().use) {
        use(itemId, count);
    } else {
        printLog("VIEW", "NatureModels.use is not available yet: %d not used", itemId);
    }
}

void openRecharge(const std::string& text) {
    const auto dialog = DialogView::confirm(text);
    if (!dialog) return;
    dialog->one("confirm", [] {
        if (const auto& open = ScreenHooks::shared().openVipRecharge) {
            open();
        } else {
            printLog("VIEW", "VipView is not available yet: no recharge page");
        }
    });
}

// The amount one unit gives: the second field of the row's `award`, or `fallback` without one.
// Not above 0 is a table error.
std::optional<double> amountOf(const char* table, int row, std::optional<double> fallback) {
    const auto found = TableMetaHelper::getRow(table, Json(row));
    const Json award = found ? found->value("award", Json()) : Json();
    // The fallback stands in only for a row that exists without a text award; a missing row is an
    // error even when a fallback was given.
    if (!award.is_string()) {
        if (found && fallback) return fallback;
        printError("table %s: row %d has no award", table, row);
        return std::nullopt;
    }
    const auto fields = common::splitList(award.get<std::string>(), ":");
    // An award of the form "x:50" has two fields and gives 50; text without a colon has one field
    // and ends in the error below.
    const auto amount = fields.size() > 1 ? TableMetaHelper::numberOf(Json(fields[1])) : std::nullopt;
    if (!amount || *amount <= 0) {
        printError("table %s: row %d gives no amount: %s", table, row, award.get<std::string>());
        return std::nullopt;
    }
    return amount;
}

std::int64_t cost(const ShopModels& record, std::int64_t n) {
    return PropsMiss::cost(whole(number(record.field("price"))), whole(number(record.field("add_money"))),
                           whole(number(record.field("num"))), n);
}

// The gold and allowance checks; true when the purchase of n units may go on.
bool affordable(const ShopModels& record, std::int64_t n) {
    const std::int64_t price = cost(record, n);
    // The cast drops fractions, so 99.9 gold does not cover a price of 100.
    const auto gold = static_cast<std::int64_t>(roleField("userMoney"));
    if (gold < price) {
        openRecharge(qz::format(kRechargeText, price - gold));
        return false;
    }
    const double allowance = record.getCanBuyCount();
    // A negative allowance means no limit here. Gold is tested first, so a player short of both
    // sees the gold text and not the VIP one.
    if (allowance >= 0 && allowance < static_cast<double>(n)) {
        openRecharge(kVipText);
        return false;
    }
    return true;
}

}  // namespace

std::int64_t PropsMiss::cost(std::int64_t price, std::int64_t addMoney, std::int64_t num, std::int64_t n) {
    // The first unit costs price + addMoney * num and each further one addMoney more. With price
    // 10, addMoney 5, num 2 and n 3 the unit is 20, and 3 * 20 + 2 * 3 * 5 / 2 = 75, the same as
    // 20 + 25 + 30. One of n - 1 and n is even, so the division by 2 loses nothing.
    const std::int64_t unit = price + addMoney * num;
    return n * unit + (n - 1) * n * addMoney / 2;
}

PropsMiss::Hooks& PropsMiss::hooks() {
    static Hooks h;
    return h;
}

namespace {

// Opens the popup; `confirm` runs at most once.
void openPopup(const ShopModels::Ptr& record, const std::string& question, const std::string& countLine,
               std::function<void()> confirm) {
    const Json options = {{"txt1", question},
                          {"iteminfo", record->attributes()},
                          {"tip1", record->field("intro").is_string() ? record->field("intro") : Json("")},
                          {"txt2", countLine}};
    const auto view = MissView::createWithMask(options, ZOrderConfig::Mask, "close", 0, "MoveInMoveOut");
    if (!view) return;
    auto once = std::make_shared<std::function<void()>>(std::move(confirm));
    view->one("confirm", [once] {
        if (!*once) return;
        // Moved out and cleared before the call, so a second "confirm" finds nothing to run even
        // if it comes while the first is still at work. The explicit null is needed because a
        // moved-from std::function is not guaranteed to be empty.
        auto f = std::move(*once);
        *once = nullptr;
        f();
    });
}

// Callers stop on null; the error is already printed here.
ShopModels::Ptr shopRecord(int shopRow) {
    const auto record = ShopModels::exists(shopRow);
    if (!record) printError("table shop: row %d is not in the shop", shopRow);
    return record;
}

// Buys n units of the record's row; on success the count, analytics, then `after`.
void buyUnits(const ShopModels::Ptr& record, std::int64_t n, std::function<void()> after) {
    // The id is kept rather than the record, so the answer updates the record the shop holds by
    // then.
    const Json id = record->id();
    ShopModels::buy(id, static_cast<int>(n), [id, n, after = std::move(after)](const Json& error, const Json&) {
        // After a failed purchase the count stays as it was and the continuation does not run.
        if (ModelRequest::failed(error)) return;
        AnalyticsUtil::buy(id, n, 1);
        // The count rises before `after` runs, so a continuation that buys again is priced from
        // the new count.
        if (const auto stored = ShopModels::exists(id))
            stored->setNum(number(stored->field("num")) + static_cast<double>(n));
        after();
    });
}

}  // namespace

void PropsMiss::buyCoin(double amount, int shopRow, const std::string& question, Done done) {
    // No fallback here: a pack without a stated amount cannot be turned into a number of packs.
    const auto pack = amountOf("shop", shopRow, std::nullopt);
    const auto record = pack ? shopRecord(shopRow) : nullptr;
    if (!record) return;
    // Rounded up to whole packs: a lack of 1200 with 500 in a pack is 2.4, so 3 are bought.
    const auto packs = static_cast<std::int64_t>(std::ceil(amount / *pack));
    openPopup(record, question, "", [record, packs, done = std::move(done)] {
        // The popup may have been open for a while, so the price and allowance are taken from the
        // current record, and a row that has left the shop ends the purchase.
        const auto stored = ShopModels::exists(record->id());
        if (!stored || !affordable(*stored, packs)) return;
        buyUnits(stored, packs, [done] { run(done); });
    });
}

void PropsMiss::base(double amount, int shopRow, int itemId, const std::string& question, Done done) {
    // An item row without an award counts as 1, which makes the amount a plain number of items.
    const auto each = amountOf("nature", itemId, 1.0);
    const auto record = each ? shopRecord(shopRow) : nullptr;
    if (!record) return;
    // A lack of 120 at 50 per item takes 3 uses; with 1 held, 2 are missing. When enough is held,
    // `missing` is 0 or below and the popup asks only about using them.
    const auto uses = static_cast<std::int64_t>(std::ceil(amount / *each));
    const std::int64_t have = held(itemId);
    const std::int64_t missing = uses - have;
    std::string line = qz::format("携带数:%d", have);
    if (missing > 0) line += " ,缺少 " + std::to_string(missing) + " 个是否购买?";
    openPopup(record, question, line, [record, itemId, uses, missing, done = std::move(done)] {
        if (missing <= 0) {
            // Enough is held: use it and go on without waiting for the answer.
            use(itemId, uses);
            run(done);
            return;
        }
        const auto stored = ShopModels::exists(record->id());
        if (!stored || !affordable(*stored, missing)) return;
        buyUnits(stored, missing, [itemId, uses, done] {
            const auto& canUse = PropsMiss::hooks().canUse;
            if (!canUse) printLog("VIEW", "NatureModels.canUse is not available yet: %d not used", itemId);
            // An empty hook, a bag without the stack and a stack that cannot be used all skip the
            // use. The continuation still runs, since the purchase went through.
            const std::optional<bool> usable = canUse ? canUse(itemId) : std::nullopt;
            if (usable.value_or(false)) use(itemId, uses);
            run(done);
        });
    });
}

// Only the difference is asked for: a need of 20 with 5 at hand passes 15 to base().
void PropsMiss::resource(const char* field, double need, int shopRow, int itemId, const char* question, Done done) {
    const double have = roleField(field);
    if (have >= need) {
        run(done);
        return;
    }
    base(need - have, shopRow, itemId, question, std::move(done));
}

void PropsMiss::power(double need, Done done) {
    // The shop row and the item id belong together: the row is what gets bought, the item is what
    // base() counts and uses afterwards.
    resource("power", need, 2, 100001, "您的耐力不足，是否使用耐力丹？", std::move(done));
}
void PropsMiss::physical(double need, Done done) {
    resource("physical", need, 1, 90001, "您的体力不足，是否使用体力丹？", std::move(done));
}
void PropsMiss::reiki(double need, Done done) {
    resource("reiki", need, 8, 170001, "您的灵气不足，是否使用灵气丹？", std::move(done));
}
void PropsMiss::animalCoin(double need, Done done) {
    resource("animalCoin", need, 10, 170003, "您的呆萌点不足，是否使用金坷拉？", std::move(done));
}

void PropsMiss::shot(double need, Done done) {
    if (held(110013) >= need) {
        run(done);
        return;
    }
    // The full need is passed on, because base() subtracts the held items itself; passing the
    // difference would subtract them twice. At 1 per item, a need of 5 with 2 held buys 3.
    base(need, 9, 110013, "您的 探测仪 数量不足，是否立即购买？", std::move(done));
}

void PropsMiss::coin(double need, Done done) {
    const double have = roleField("coin");
    if (have >= need) {
        run(done);
        return;
    }
    // Silver takes the path without a use step: buying the packs is all that happens before
    // `done`.
    buyCoin(need - have, 7, "您的银币不足，是否购买银币包？", std::move(done));
}

void PropsMiss::gold(double need, Done done) {
    const double have = roleField("userMoney");
    if (have >= need) {
        run(done);
        return;
    }
    // The player recharges and repeats the action: done does not run on this path.
    openRecharge(qz::format(kRechargeText, whole(need - have)));
}

}  // namespace qz
