/*
 * Drives the mail store by request and reply: a test calls the store, feeds the reply with answer,
 * then checks the order of ids, the event names gathered in raised and the console text. Server
 * pushes take a second path into the same store, through session.push. The fixture sets the store
 * up before a test and resets it afterwards, so mails and listeners do not carry over.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "models/MailModels.h"
#include "support/ModelsTest.h"

namespace {

using qz::Json;
using qz::MailModels;
using ::testing::ElementsAre;

class MailTest : public testsupport::ModelsTest {
protected:
    MailTest() { MailModels::setup(); }
    ~MailTest() override { MailModels::reset(); }

    static std::vector<int> ids(const MailModels::List& mails) {
        std::vector<int> out;
        for (const auto& m : mails) out.push_back(m->id().get<int>());
        return out;
    }
    static Json mail(int id, int view, int date, int type = 1) {
        return {{"id", id}, {"view", view}, {"date", date}, {"type", type}, {"title", "t" + std::to_string(id)}};
    }
};

TEST_F(MailTest, UnreadFirstThenNewerThenLargerId) {
    record(*MailModels::store(), {"refresh", "load_error"});
    MailModels::load();
    answer("EMAIL.getAllEmails",
           {{"message", 1},
            {"emails", {mail(1, 0, 5), mail(2, 1, 9), mail(3, 0, 7), mail(4, 0, 7, 2), {{"title", "no id"}}}}});
    EXPECT_THAT(ids(MailModels::all()), ElementsAre(4, 3, 1, 2));  // 3 and 4 tie on date: the larger id first
    EXPECT_THAT(ids(MailModels::getUnreads()), ElementsAre(4, 3, 1));
    EXPECT_THAT(ids(MailModels::getMessages()), ElementsAre(4));
    EXPECT_THAT(ids(MailModels::getNotices()), ElementsAre(3, 1, 2));
    EXPECT_TRUE(console.contains("mail without id skipped"));

    // The push adds a mail; a second load keeps one listener of it.
    MailModels::load();
    // An accepted reply whose emails is not a list leaves the four mails in place and still raises
    // refresh.
    answer("EMAIL.getAllEmails", {{"message", 1}, {"emails", "not a list"}});
    EXPECT_EQ(session.listeners("EMAIL.callFromServer100"), 1u);
    session.push("EMAIL.callFromServer100", mail(5, 0, 10));
    EXPECT_THAT(ids(MailModels::all()), ElementsAre(5, 4, 3, 1, 2));

    MailModels::load();
    answer("EMAIL.getAllEmails", {{"message", 7}}, 7);
    // The two accepted loads give the two refreshes and the reply with code 7 gives load_error.
    // The pushed mail 5 adds neither, and the refused load leaves the five mails held.
    EXPECT_THAT(raised, ElementsAre("refresh", "refresh", "load_error"));
    EXPECT_EQ(MailModels::count(), 5u);
}

TEST_F(MailTest, RecordOperationsChangeOnlyOnSuccess) {
    // Mail 1 has no rewards, so its attachment info is null; the single pair "90001:2" in mail 2
    // becomes one entry.
    MailModels::refresh(Json::array({mail(1, 0, 5), {{"id", 2}, {"view", 0}, {"date", 1}, {"rewards", "90001:2"}}}));
    const auto first = MailModels::find(1);
    const auto second = MailModels::find(2);
    EXPECT_TRUE(first->getAttachmentInfo().is_null());
    EXPECT_EQ(second->getAttachmentInfo().size(), 1u);

    first->setRead();
    EXPECT_EQ(answer("EMAIL.viewEmails", {{"message", 2}}, 2)["ids"], Json::array({1}));
    EXPECT_TRUE(MailModels::find(1)->isUnread());
    first->setRead();
    answer("EMAIL.viewEmails", {{"message", 1}});
    EXPECT_FALSE(MailModels::find(1)->isUnread());
    // Mail 1 has the newer date, 5 against 1, yet falls behind mail 2 because being read outweighs
    // the date.
    EXPECT_THAT(ids(MailModels::all()), ElementsAre(2, 1));  // read mail goes last

    second->deleteMail();
    answer("EMAIL.deleteEmail", {{"message", 1}});
    EXPECT_THAT(ids(MailModels::all()), ElementsAre(1));

    std::vector<Json> sent;
    MailModels::store()->bind("gotSentMails",
                              [&](qz::BaseClass&, const qz::Args& a) { sent.push_back(qz::arg<Json>(a, 0)); });
    MailModels::getSentMails();
    answer("EMAIL.getAllFromEmails", {{"message", 1}, {"emails", {mail(9, 1, 1)}}});
    ASSERT_EQ(sent.size(), 1u);
    // The first index picks the event and the second the mail in the list it carried.
    EXPECT_EQ(sent[0][0]["id"], 9);
}

}  // namespace
