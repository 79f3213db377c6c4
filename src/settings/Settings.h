#pragma once
// The per-user settings store: ~/.config/Carvenholt/Vantrel.conf (under $XDG_CONFIG_HOME when
// set), INI form, one group per section. Every owner reads its values with the default it
// expects; a missing section or value, or a stored integer that is not a whole number, reads as
// that default. A write that would store the text already there leaves the file alone. Nothing
// here fails visibly. Used from the user-interface thread only.

#include <cstdint>
#include <string>

int GetProfileInt(const std::string& section, const std::string& key, int defaultValue);
bool WriteProfileInt(const std::string& section, const std::string& key, int value);
std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& defaultValue);
bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);
// Removes a section with every key in it.
bool RemoveProfileSection(const std::string& section);

// Reads and writes made while a batch is open share one open store: the file is read once, and
// what was written reaches it in one rewrite and one sync when the outermost batch ends (or is
// committed). Outside a batch every write reaches the file at once. Batches nest; an inner one
// commits nothing of its own.
class CProfileBatch {
public:
    CProfileBatch();
    ~CProfileBatch();
    CProfileBatch(const CProfileBatch&) = delete;
    CProfileBatch& operator=(const CProfileBatch&) = delete;

    // Ends the batch now: whether the store took its writes (an inner batch: true).
    bool Commit();

private:
    bool m_open = true;
};

// Reads a stored colour text (eight hexadecimal digits, "%8.8X") back into its value. Lower-case
// digits read as upper-case ones; an empty text reads 0. Any other character counts by its code
// distance from '0' (less 7 for letters), which keeps valid texts exact and never fails.
std::uint32_t HexTextToValue(const std::string& text);

// The text form the colours are stored in: exactly eight upper-case hexadecimal digits.
std::string ValueToHexText(std::uint32_t value);

// The nine display colours: their keys in "Settings" and their stored defaults.
namespace colour_keys {
inline constexpr const char* kSection = "Settings";
inline constexpr const char* kText = "Text Color";
inline constexpr const char* kBack = "Back Color";
inline constexpr const char* kGrid = "Grid Color";
inline constexpr const char* kActivityLo = "Activity Lo Color";
inline constexpr const char* kActivityHi = "Activity Hi Color";
inline constexpr const char* kMemoryLo = "Memory Lo Color";
inline constexpr const char* kMemoryHi = "Memory Hi Color";
inline constexpr const char* kHungLo = "Hung Lo Color";
inline constexpr const char* kHungHi = "Hung Hi Color";

inline constexpr const char* kTextDefault = "00FFFFFF";
inline constexpr const char* kBackDefault = "00000000";
inline constexpr const char* kGridDefault = "00808080";
inline constexpr const char* kActivityLoDefault = "0000FFFF";
inline constexpr const char* kActivityHiDefault = "000000FF";
inline constexpr const char* kMemoryLoDefault = "00FFFF00";
inline constexpr const char* kMemoryHiDefault = "00FFFFFF";
inline constexpr const char* kHungLoDefault = "00FF00FF";
inline constexpr const char* kHungHiDefault = "00FF0000";

// What the palette's "Automatic" choice gives (the drawing layer's CLR_DEFAULT).
inline constexpr std::uint32_t kAutomatic = 0xFF000000;
}  // namespace colour_keys

// Whether a stored text is one the colours are written as: eight hexadecimal digits, either case.
bool IsColourText(const std::string& text);

// Reads one colour of the set with its default text. A stored text that is not a colour text
// (damaged, cut short, edited by hand) reads as the default, like a missing one, and so does
// the palette's "Automatic" (CLR_DEFAULT, FF000000): the colour's own default, never a colour
// of its own.
std::uint32_t ReadColour(const char* key, const char* defaultText);
