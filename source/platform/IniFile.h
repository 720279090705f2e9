#pragma once
// A settings file in the INI format, read and edited the way the Windows private-profile
// functions do it: section and key names match without regard to case, a key already present
// keeps its line, every other byte of the file survives a write.
//
// The object reads the file once when it is made; writes change the text in memory and
// UpdateFile() replaces the file atomically, so a failed write leaves the old file whole.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

class EIniFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TIniFile {
public:
    // Reads the file now. A missing file reads as empty; so does anything that is not a regular
    // readable file (a directory, a pipe, a file we may not read), which UpdateFile then refuses
    // to replace. Never creates the file or its folder.
    explicit TIniFile(std::string FileName);
    // One editor per file: a copy would write back a second, diverging text.
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // The maximum length of a value handed to the caller, as with a 2048-byte buffer.
    static constexpr std::size_t MaxValueLength = 2047;

    // The value's text, at most 2047 characters; Default when the file, section or key is missing.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // The game's integer rules: leading blanks, a sign, decimal digits or up to eight hex digits
    // after "$", "x", "X", "0x", "0X". Anything else gives Default.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;
    bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;

    // Names are taken without their surrounding blanks. Throws std::invalid_argument for text the
    // file cannot hold on one line: a line break in any argument, a key that is empty, holds "="
    // or begins with "[".
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);
    void WriteBool(const std::string& Section, const std::string& Ident, bool Value);

    // Writes the edited text over the file, creating its folder if needed.
    // Throws EIniFileException("Unable to write to <file name>") when the file cannot be written.
    void UpdateFile();

private:
    struct TLookup;
    TLookup Find(const std::string& Section, const std::string& Ident) const;

    std::string FFileName;
    std::string FText;          // the file's bytes as read and edited
    bool FUnreadable = false;   // something is at the path that we could not read: never replace it
};

// Text to integer by the rules above; false when the text is not an integer (Value unchanged).
// A sign before a hex prefix negates the 32-bit pattern: "-$10" is -16, "-$FFFFFFFF" is 1.
bool TryStrToInt(const std::string& Text, std::int32_t& Value);

// The full path of the game's settings file: Frostvel.INI in the user's configuration folder.
std::string SettingsFileName();
