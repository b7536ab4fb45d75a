/*
 * Keeps received mails as store records and asks the server for changes to them. Loading fills the
 * store from a list reply and also binds a push listener for single new mails; both paths check
 * entries before storing them. The calls that take a list of ids raise an event on the store once
 * the server accepts and leave the records as they are, while setRead and deleteMail then change
 * their own record.
 */
#include "models/MailModels.h"

#include "lib/Log.h"
#include "lib/StoreRegistry.h"
#include "lib/Utils.h"
#include "data/Common.h"
#include "models/ModelRequest.h"
#include "data/TableMetaHelper.h"

namespace qz {

namespace {

// One slot shared by load and reset, made on first use. Because a second load finds the first
// listener here and replaces it, a pushed mail is not handled twice.
ModelRequest::Listener& pushListener() {
    static ModelRequest::Listener slot;
    return slot;
}

constexpr auto number = &ModelRequest::number;

// Fires on the store as a whole. getRewards and setRead trigger on the mail itself, so a listener
// must be attached to the matching object.
void raise(std::string_view name, const Args& args = {}) {
    MailModels::store()->trigger(name, args);
}

// The mails of a reply that can be stored: a list of the wrong type, or an entry without an id,
// is logged and left out.
Json storable(const Json& emails, const char* service) {
    Json out = Json::array();
    // Null stands for an empty mailbox and is not logged.
    if (emails.is_null()) return out;
    if (!emails.is_array()) {
        printError("%s: emails is no list", service);
        return out;
    }
    for (const auto& mail : emails) {
        // The order of the tests matters: contains needs an object, and a key of a const object
        // may be read only once it is known to exist.
        if (!mail.is_object() || !mail.contains("id") || !(mail["id"].is_number() || mail["id"].is_string())) {
            printError("%s: mail without id skipped: %s", service, mail.dump());
            continue;
        }
        out.push_back(mail);
    }
    return out;
}

}  // namespace

StoreRef<MailModels> MailModels::setup() {
    auto ref = Model<MailModels>::setup(kClassName, {"title", "content", "date", "view", "rewards", "remainTime",
                                                     "isReceive", "type", "fromRole.name", "fromRole.id"});
    StoreRegistry::registerStore(kClassName, [] {
        MailModels::destroyAll();
        MailModels::reset();
    });
    return ref;
}

void MailModels::reset() {
    ModelRequest::stop(pushListener());
}

// Each field decides only when the two values differ, so mails equal in all three give false both
// ways, as a sort requires.
bool MailModels::comparator(const MailModels& a, const MailModels& b) {
    const double va = number(a.field("view")), vb = number(b.field("view"));
    if (va != vb) return va < vb;
    const double da = number(a.field("date")), db = number(b.field("date"));
    if (da != db) return da > db;
    return number(a.id()) > number(b.id());
}

void MailModels::load() {
    // Bound before the list is requested, so that a mail pushed while the reply is under way is
    // heard too. The single record is wrapped in a list to pass the same check, which leaves one
    // entry or none.
    ModelRequest::listen(pushListener(), "EMAIL.callFromServer100", [](BaseClass&, const Json& record) {
        const Json mails = storable(Json::array({record}), "EMAIL.callFromServer100");
        if (!mails.empty()) MailModels::create(mails[0]);
    });
    ModelRequest::send("EMAIL.getAllEmails", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) {
            // The std::any holds a Json, so a listener must cast it back to exactly that type.
            raise("load_error", Args{std::any(error)});
            return;
        }
        // A reply without emails reads as null, becomes an empty list and still reaches refresh.
        MailModels::refresh(storable(reply.value("emails", Json()), "EMAIL.getAllEmails"));
    });
}

void MailModels::getSentMails() {
    ModelRequest::send("EMAIL.getAllFromEmails", Json::object(), [](const Json& error, const Json& reply) {
        if (ModelRequest::failed(error)) return;
        // Sent mails travel with the event and are not stored, which keeps them out of getNotices,
        // getMessages and getUnreads.
        raise("gotSentMails", Args{std::any(reply.value("emails", Json::array()))});
    });
}

void MailModels::send(const std::string& title, const std::string& content, const Json& roleId) {
    ModelRequest::send("EMAIL.sendEmailByRoleId", {{"title", title}, {"content", content}, {"roleId", roleId}});
}

void MailModels::read(const Json& ids) {
    // The ids are captured by value, as the caller's list may be gone when the reply comes.
    ModelRequest::send("EMAIL.viewEmails", {{"ids", ids}}, [ids](const Json& error, const Json&) {
        if (!ModelRequest::failed(error)) raise("read", Args{std::any(ids)});
    });
}

void MailModels::deleteSentMails(const Json& ids) {
    ModelRequest::send("EMAIL.deleteSendEmail", {{"ids", ids}}, [ids](const Json& error, const Json&) {
        if (!ModelRequest::failed(error)) raise("deletedSentMails", Args{std::any(ids)});
    });
}

MailModels::List MailModels::getNotices() {
    return select([](const MailModels& m) { return number(m.field("type")) == 1; });
}

MailModels::List MailModels::getMessages() {
    return select([](const MailModels& m) { return number(m.field("type")) == 2; });
}

MailModels::List MailModels::getUnreads() {
    return select([](const MailModels& m) { return m.isUnread(); });
}

MailModels::Ptr MailModels::selfPtr() {
    return std::static_pointer_cast<MailModels>(self());
}

void MailModels::getRewards() {
    // The callback holds this shared pointer, so the mail outlives the wait even if the store lets
    // go of it.
    const Ptr mail = selfPtr();
    ModelRequest::send("EMAIL.getEmailRewards", {{"emailId", id()}}, [mail](const Json& error, const Json&) {
        if (!ModelRequest::failed(error)) mail->trigger("gotRewards");
    });
}

Json MailModels::getAttachmentInfo() const {
    const Json& rewards = field("rewards");
    if (!rewards.is_string() || rewards.get<std::string>().empty()) return nullptr;
    return common::parseRewardItems(rewards);
}

bool MailModels::isUnread() const {
    // A mail without a view value counts as unread, since number gives 0 for it.
    return number(field("view")) == 0;
}

void MailModels::setRead() {
    const Ptr mail = selfPtr();
    ModelRequest::send("EMAIL.viewEmails", {{"ids", Json::array({id()})}}, [mail](const Json& error, const Json&) {
        if (ModelRequest::failed(error)) return;
        // Changed only after the server accepts, so a refusal leaves the mail unread. The event
        // comes last, so its listeners already see view as 1.
        mail->set("view", 1);
        mail->save();
        mail->trigger("setRead");
    });
}

void MailModels::deleteMail() {
    const Ptr mail = selfPtr();
    ModelRequest::send("EMAIL.deleteEmail", {{"ids", Json::array({id()})}}, [mail](const Json& error, const Json&) {
        if (!ModelRequest::failed(error)) mail->destroy();
    });
}

}  // namespace qz
