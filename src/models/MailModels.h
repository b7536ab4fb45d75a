#pragma once

#include <string>

#include "lib/Model.h"

namespace qz {

// The mailbox: notices from the system (`type` 1) and messages from players (`type` 2). Unread
// mail comes first, then the newer `date`, then the larger id.
class MailModels : public Model<MailModels> {
public:
    static constexpr const char* kClassName = "MailModels";

    static StoreRef<MailModels> setup();
    static bool comparator(const MailModels& a, const MailModels& b);

    // EMAIL.getAllEmails: the mails stored (same ids replaced), "refresh"; "load_error" with the
    // error value when refused. The new-mail push listener is kept once.
    static void load();
    static void getSentMails();
    static void send(const std::string& title, const std::string& content, const Json& roleId);
    static void read(const Json& ids);
    static void deleteSentMails(const Json& ids);
    static List getNotices();
    static List getMessages();
    static List getUnreads();
    // Forgets the push listener (the soft restart).
    static void reset();

    // --- record methods ----------------------------------------------------------------------------
    void getRewards();
    // The reward items of `rewards`, or null when the mail has none.
    Json getAttachmentInfo() const;
    bool isUnread() const;
    void setRead();
    // `delete` of the mail (a C++ keyword): EMAIL.deleteEmail, then the record destroyed.
    void deleteMail();

private:
    Ptr selfPtr();
};

}  // namespace qz
