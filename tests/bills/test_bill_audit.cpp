/*
 * Checks that posting a bill writes exactly one BillPosted journal record. The first test calls
 * UnpostedBill::markPosted directly for every kind in billTypes(), inside transactions that are
 * thrown away, committed or repeated. The second goes through BillLogic and BundleLogic as the
 * windows use them, including a refusal by the checks and a stale second window.
 */
#include "BillAuditRows.h"
#include "bills/BillLogic.h"
#include "bills/BillRegistry.h"
#include "bills/Bundle.h"
#include "bills/BundleLogic.h"
#include "bills/PurchaseReceipt.h"
#include "bills/UnpostedBill.h"
#include "foundation/Audit.h"
#include "foundation/Money.h"
#include "foundation/Transaction.h"
#include "support/DbFixture.h"

namespace kelvo {
namespace {

class BillAuditTest : public test::DbTest {
 protected:
  // A fixed user, machine and login date, with one warehouse, vendor, category and item, are
  // enough for a receipt and a bundle.
  void SetUp() override {
    DbTest::SetUp();
    if (IsSkipped()) return;
    session.CurrentUserId = "ADMIN";
    session.CurrentUserName = "管理员";
    session.MachineNo = "01";
    session.LoginDate = QDate(2026, 12, 12);
    db().exec("INSERT INTO ckzl (ckid, ckname) VALUES ('1', '一号库')");
    db().exec("INSERT INTO vendor (vid, vname) VALUES ('V1', '甲')");
    db().exec("INSERT INTO lbzl (lbid, lbname) VALUES ('01', '类一')");
    db().exec(
        "INSERT INTO spzl (bm, tm, pm, jj, sj, hyj, pfj, db, stoped) VALUES "
        "('100001', '6900000000011', 'A', 5, 9, 8, 7, 0, 0)");
  }
  // Keeps only BillPosted records, so other journal records don't disturb the comparisons.
  QStringList posted() { return test::auditRows(db(), audit::action::BillPosted); }
  // The expected record: the action, the bill number, the kind's caption and ADMIN.
  static QString row(const BillType& t, const QString& dh) {
    return QStringList{audit::action::BillPosted, dh, t.caption, "ADMIN"}.join(u'|');
  }
};

// Every declared kind passes through the one posting claim: a posting leaves one record
// naming the bill and who posted it; a posting that failed after its claim, or a second
// posting of the same bill, leaves none.
TEST_P(BillAuditTest, EveryKindsPostingIsRecordedOnceAndAFailedOrRepeatedOneNot) {
  QStringList expected;
  for (const BillType* t : billTypes()) {
    SCOPED_TRACE(t->caption.toStdString());
    BillLogic b(*t, session, prompt);
    ASSERT_TRUE(b.newBill());
    const QString dh = b.header().dh;
    const ColumnValues who{{QStringLiteral("inureid"), session.CurrentUserId}};
    // The claim succeeds, then an error is thrown before commit. Leaving the scope uncommitted
    // must take the claim's record with it, as the check after the catch requires.
    try {
      Transaction tx(db());
      ASSERT_TRUE(UnpostedBill(db(), *t, dh).markPosted(session, who));
      throw DbError("the kind's effects failed");
    } catch (const DbError&) {
    }
    EXPECT_EQ(posted(), expected);
    {
      Transaction tx(db());
      // The committed claim adds this kind's record.
      ASSERT_TRUE(UnpostedBill(db(), *t, dh).markPosted(session, who));
      tx.commit();
    }
    expected << row(*t, dh);
    EXPECT_EQ(posted(), expected);
    {
      Transaction tx(db());
      EXPECT_FALSE(UnpostedBill(db(), *t, dh).markPosted(session, who));  // posted elsewhere
      tx.commit();
    }
    // The repeated claim was refused and added nothing.
    EXPECT_EQ(posted(), expected);
    clock.advance(1000);
  }
  // One record for each declared kind.
  EXPECT_EQ(expected.size(), billTypes().size());
  // The journal still verifies after all the rolled-back and repeated claims.
  EXPECT_TRUE(audit::verify(db()).ok);
}

// Through the windows: a receipt refused by its checks, then posted, then posted again from a
// stale second window; a bundle saved.
TEST_P(BillAuditTest, PostingsFromTheWindowsAreRecordedAndRefusalsAreNot) {
  BillLogic receipt(purchaseReceipt(), session, prompt);
  ASSERT_TRUE(receipt.newBill());
  receipt.setWarehouse({"1", "一号库"});
  ASSERT_TRUE(receipt.prepareAdd("100001"));
  ASSERT_TRUE(receipt.addLine(
      {"100001", Money::fromDouble(2), Money::fromDouble(5), Money::fromDouble(10), Money()}));
  test::ScriptedPrompt stalePrompt;
  // A second window loads the same bill number, with inure 0, before the bill is posted.
  BillLogic stale(purchaseReceipt(), session, stalePrompt);
  stale.load(PickedBill{receipt.header().dh, {{"inure", 0}, {"ckid", "1"}, {"vid", "V1"}}});

  prompt.answers = {true};
  EXPECT_FALSE(receipt.post());  // no vendor
  // A refusal by the checks leaves no record.
  EXPECT_TRUE(posted().isEmpty());
  receipt.setPartner({"V1", "甲"});
  prompt.answers = {true};
  ASSERT_TRUE(receipt.post()) << prompt.messages.join('|').toStdString();
  stalePrompt.answers = {true};
  // The stale window's post is refused with the kind's alreadyPosted text.
  EXPECT_FALSE(stale.post());
  EXPECT_EQ(stalePrompt.last(), purchaseReceipt().texts.alreadyPosted);

  BundleLogic bundle(session, prompt);
  ASSERT_TRUE(bundle.newBill());
  const auto in = bundle.prepareAdd("100001");
  ASSERT_TRUE(in);
  ASSERT_TRUE(bundle.addLine({in->bm, Money::fromDouble(2), {}, {}, in->sj}));
  bundle.edit().dbtm = "2100000000012";
  bundle.edit().dbmc = "礼盒";
  bundle.edit().dbdw = "盒";
  bundle.setCategory({"01", "类一"});
  // Saving a bundle counts as its posting, and a second save is refused.
  ASSERT_TRUE(bundle.save()) << prompt.messages.join('|').toStdString();
  EXPECT_FALSE(bundle.save());

  // Exactly two records: the receipt's, then the bundle's.
  EXPECT_EQ(posted(), (QStringList{row(purchaseReceipt(), receipt.header().dh),
                                   row(goodsBundle(), bundle.header().dh)}));
}

}  // namespace

KELVO_DB_TEST(BillAuditTest);

}  // namespace kelvo
