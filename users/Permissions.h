#pragma once
#include <QHash>
#include <QString>
#include <optional>

namespace kelvo {

class Db;
class Prompt;

// The flags of the logged-in user's permission set; nullopt when the set has no row
// (then nothing is restricted).
using Flags = QHash<QString, bool>;  // lower-case column name -> allowed
std::optional<Flags> backOfficeFlagsOf(Db& db, const QString& userId);
std::optional<Flags> frontDeskFlagsOf(Db& db, const QString& userId);

inline const QString kTillRefused = QStringLiteral("您不能登陆收银程序");
inline const QString kTillRefusedCaption = QStringLiteral("SORRY");

// The till's check after the login: false (after the message) when the set lacks dlsy.
bool mayUseTill(const std::optional<Flags>& frontDesk, Prompt& prompt);

}  // namespace kelvo
