#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace kelvo {

class Db;

// Stores one shop-wide parameter: updates its row or inserts it. Opens no transaction;
// callers storing several wrap them in one.
void SetSysPara(Db& db, const QString& name, const QString& value, const QString& remark);

// Typed readers of the parameters; each gives the shop's default while no row exists.
class SysPara {
public:
  explicit SysPara(Db& db) : db_(db) {}

  std::optional<QString> raw(const QString& name) const;  // nullopt without a row

  QString sztm() const;       // loose-goods barcode prefix, "22"
  double jfbl() const;        // money per point, 10
  int xsws() const;           // front-desk decimals, 1 (0..4 only)
  double zdzk() const;        // lowest whole-bill discount, 0.7
  bool daohang() const;       // navigation window at start, no
  std::optional<QString> dm() const;  // shop name; none keeps the built-in caption
  QString picpath() const;    // "d:\pic"
  bool seeme() const;         // till queries show own sales only, yes
  bool bxsyyy() const;        // salesperson required, no
  bool tjzsyh() const;        // special-price goods get whole-bill reductions, no
  int cbhs() const;           // costing: 0 stock cost, 1 latest purchase price
  bool kctx() const;          // stock reminder at start, no
  std::optional<QString> tuiHuoPwd() const;  // stored return password, none without a row
  bool kxsk() const;          // Enter on an empty cash box at checkout takes the exact amount, yes
  bool czyy() const;          // till overrides ask for a reason, no
  QStringList czyylb() const; // the shop's reasons to choose from (one per line)
  bool zdkb() const;          // a shift opens by itself when selling starts without one, yes
  bool mdjb() const;          // blind count: expected figures hidden until counted, no
  QStringList sfkyy() const;  // reasons of cash put in or taken out (one per line)

  static bool readFlag(const QString& value);  // "-1" or any non-zero number is yes

private:
  bool flag(const char* name, bool def) const;
  double decimal(const char* name, double def) const;
  Db& db_;
};

}  // namespace kelvo
