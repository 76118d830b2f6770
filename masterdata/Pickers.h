#pragma once
// Results of the shared pickers and dialogs (categories, warehouses, vendors/clients,
// goods, bill line, bill browser). Widget-free; the entry points that show the dialogs
// are declared in masterdata/ui/Pickers.h (the bill line and the bill browser: bills/ui/BillPickers.h):
//
//   std::optional<PickedCode>  pickCategory(QWidget*, Session&, Prompt&);            //
//   TFormSelectLB std::optional<PickedCode>  pickWarehouse(QWidget*, Session&, Prompt&); //
//   TFormSelectCK std::optional<PickedCode>  pickPartner(QWidget*, Session&, Prompt&,
//                                          const QString& billKind, const QString& caption = {});
//                                          // TFormSelectVid
//   std::optional<PickedGoods> pickGoods(QWidget*, Session&, Prompt&,
//                                        const QString& billKind, bool frontDesk = false); //
//                                        TFormSelectSP
//   std::optional<GoodsLine>   editGoodsLine(QWidget*, Session&, Prompt&, const QString& billKind,
//                                            const GoodsLineInput&, bool frontDesk = false); //
//                                            TFormAddGoods
//   std::optional<PickedBill>  browseBills(QWidget*, Session&, Prompt&,
//                                          const QString& billKind, bool frontDesk = false); //
//                                          TFormViewJHD
//
// The bill kind is passed explicitly by the caller (no process-wide BillKind):
// "jh" "th" "cg" (vendors), "pfch" "pfth" "pf" (clients), "db" "kcbg" "pdsr" "zy" "bf"
// "sjtz" "cxtj" "dabao" "tj" "tmdy". Every dialog reads through s.db() (con1).
#include <QString>
#include <QVariantMap>
#include <optional>

#include "foundation/Money.h"

namespace kelvo {

// A chosen category (lbid, lbname), warehouse (ckid, ckname), vendor (vid, vname) or
// client (cid, cname).
struct PickedCode {
  QString code;
  QString name;
};

// The chosen goods row of TFormSelectSP.
struct PickedGoods {
  QString bm;
  QString tm;
  QString pm;
  QString dw;
  QString guige;
  Money jj;       // purchase price
  Money sj;       // retail price
  QString vname;  // current vendor's name, empty when none
};

// How TFormAddGoods shows itself for a bill kind (from the kind's declaration).
struct GoodsLineDialog {
  enum class Price { Shown, Disabled, Hidden };
  Price price = Price::Shown;
  bool amountHidden = false;
  bool moreHidden = false;
  QString priceCaption;     // the price box's caption; empty: "进货价"
  QString purchaseCaption;  // a label showing purchasePrice ("进价"); empty: none
  QString moreHint;         // hint of "更多&M", e.g. "显示最近5次进货记录"
};

// What the caller shows in TFormAddGoods. For a new line set jj (and leave sl/xj empty);
// when editing a line set sl and xj too. The back-office dialog re-reads sj from spzl.
struct GoodsLineInput {
  QString bm;
  QString tm;
  QString pm;
  QString dw;
  QString guige;
  Money sj;
  Money jj;
  std::optional<Money> sl;
  std::optional<Money> xj;
  QString moreHint;  // hint of "更多&M", e.g. "显示最近5次进货记录"
  GoodsLineDialog options;
  Money purchasePrice;  // shown when options.purchaseCaption is set
  QVariantMap extra;    // look-up values the bill keeps for the line statement (cbj, pcsl)
};

// The line entered in TFormAddGoods: quantity, unit price (4 decimals), amount
// (= sl * jj, or as typed with jj derived), and the retail price shown.
struct GoodsLine {
  QString bm;
  Money sl;
  Money jj;
  Money xj;
  Money sj;
};

// The bill chosen in TFormViewJHD: its number and the header row, keyed by the
// lower-case column names of the kind's header query (dh, createid, createname, ctime,
// inure, inureid, inureman, inuretime, ckid, ckname, vid/vname or cid/cname, dcckid,
// djckid, djckname, pddjdh, bz, ...).
struct PickedBill {
  QString dh;
  QVariantMap header;
};

}  // namespace kelvo
