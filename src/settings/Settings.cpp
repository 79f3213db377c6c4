#include "settings/Settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

#include <QSettings>
#include <QStandardPaths>
#include <QString>

namespace {

QSettings* g_batchStore = nullptr;  // the store of the open batch, null when none is open
int g_batchDepth = 0;               // batches open, nested

// The path is worked out for every store, so a changed $XDG_CONFIG_HOME takes effect at once.
QString StorePath()
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return home + "/Carvenholt/Vantrel.conf";
}

// The open batch's store, or one of its own for a single call.
class Store {
public:
    Store()
    {
        if (!g_batchStore)
            m_own.emplace(StorePath(), QSettings::IniFormat);
    }
    QSettings* operator->() { return g_batchStore ? g_batchStore : &*m_own; }

    // Outside a batch a write reaches the file now.
    bool Flush()
    {
        if (g_batchStore)
            return true;
        m_own->sync();
        return m_own->status() == QSettings::NoError;
    }

private:
    std::optional<QSettings> m_own;
};

QString StoreKey(const std::string& section, const std::string& key)
{
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

QVariant ReadValue(const std::string& section, const std::string& key)
{
    return Store()->value(StoreKey(section, key));
}

bool WriteText(const std::string& section, const std::string& key, const QString& text)
{
    Store store;
    const QString name = StoreKey(section, key);
    const QVariant stored = store->value(name);
    if (stored.isValid() && stored.toString() == text)
        return true;
    store->setValue(name, text);
    return store.Flush();
}

}  // namespace

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue)
{
    const QVariant stored = ReadValue(section, key);
    if (!stored.isValid())
        return defaultValue;
    bool whole = false;
    const int value = stored.toString().trimmed().toInt(&whole);
    return whole ? value : defaultValue;
}

bool WriteProfileInt(const std::string& section, const std::string& key, int value)
{
    return WriteText(section, key, QString::number(value));
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue)
{
    const QVariant stored = ReadValue(section, key);
    return stored.isValid() ? stored.toString().toStdString() : defaultValue;
}

bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value)
{
    return WriteText(section, key, QString::fromStdString(value));
}

bool RemoveProfileSection(const std::string& section)
{
    Store store;
    store->remove(QString::fromStdString(section));
    return store.Flush();
}

CProfileBatch::CProfileBatch()
{
    if (g_batchDepth++ == 0)
        g_batchStore = new QSettings(StorePath(), QSettings::IniFormat);
}

CProfileBatch::~CProfileBatch()
{
    Commit();
}

bool CProfileBatch::Commit()
{
    if (!m_open)
        return true;
    m_open = false;
    if (--g_batchDepth > 0)
        return true;
    g_batchStore->sync();
    const bool stored = g_batchStore->status() == QSettings::NoError;
    delete g_batchStore;
    g_batchStore = nullptr;
    return stored;
}

std::uint32_t HexTextToValue(const std::string& text)
{
    double sum = 0.0;
    double weight = 1.0;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        const int c = std::toupper(static_cast<unsigned char>(*it));
        int digit = c - '0';
        if (std::isalpha(c))
            digit -= 7;
        sum += digit * weight;
        weight *= 16.0;
    }
    // Truncate, then keep the low 32 bits. A text too long for a double (never stored by us) has
    // no meaningful value, and converting infinity or NaN would be undefined, so it reads as 0.
    if (!std::isfinite(sum))
        return 0;
    const double reduced = std::fmod(std::trunc(sum), 4294967296.0);
    const double positive = reduced < 0 ? reduced + 4294967296.0 : reduced;
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(positive));
}

std::string ValueToHexText(std::uint32_t value)
{
    char text[9];
    std::snprintf(text, sizeof text, "%8.8X", value);
    return text;
}

bool IsColourText(const std::string& text)
{
    return text.size() == 8 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

std::uint32_t ReadColour(const char* key, const char* defaultText)
{
    const std::string stored = GetProfileString(colour_keys::kSection, key, defaultText);
    if (!IsColourText(stored) || HexTextToValue(stored) == colour_keys::kAutomatic)
        return HexTextToValue(defaultText);
    return HexTextToValue(stored);
}
