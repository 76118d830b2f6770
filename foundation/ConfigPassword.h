#pragma once
#include <QByteArray>
#include <QString>
#include <array>

namespace kelvo {

using ConfigKey = std::array<unsigned char, 8>;

// The scrambling key both programs share. Built-in default, replaced by the environment
// variable KELVO_CONFIG_KEY (16 hexadecimal digits) where a shop wants its own.
ConfigKey ConfigKeyTable();
ConfigKey defaultConfigKeyTable();

QString EncodeConfigPassword(const QString& text, const ConfigKey& key = ConfigKeyTable());
// ok is set false when a pair is not hexadecimal: such a configuration is unusable.
QString DecodeConfigPassword(const QString& text, bool* ok = nullptr,
                             const ConfigKey& key = ConfigKeyTable());

}  // namespace kelvo
