#pragma once
// A settings file in the INI format, read and edited the way the Windows private-profile
// functions do it: section and key names match without regard to case, a key already present
// keeps its line, every other byte of the file survives a write.
//
// The object reads the file once when it is made; writes change the text in memory and
// UpdateFile() replaces the file atomically, so a failed write leaves the old file whole.
//
// The text is 8-bit (a UTF-8 byte-order mark is kept), or UTF-16 in either byte order behind its
// byte-order mark, which is read as text and written back whole in the same encoding. Only the
// file's first bytes can be a mark: a U+FEFF after them is text. A file in another encoding, one
// larger than MaxReadSize, or anything at the path that is not a readable regular file reads as
// empty and is never replaced; a one-line notice on standard error says why.
//
// Two copies of the game may share one file. A save reads the file again just before it
// replaces it and writes only the keys whose value this program changed since it last read or
// wrote them (TIniHistory); every other key keeps the value the file holds now.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EIniFileException : public std::runtime_error {
public:
    explicit EIniFileException(const std::string& Message, std::string Reason = {})
        : std::runtime_error(Message), FReason(std::move(Reason))
    {
    }
    // Why, in a few words ("Permission denied"); empty when not known.
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

// What this program holds for each key of each settings file, by the file's name: the value
// it last read there (the default, when the key was missing) or last saved. A save counts a key
// whose value to write is the one noted as unchanged by this program, and leaves it to the file.
class TIniHistory {
public:
    // The one every TIniFile of this process uses unless it is given another.
    static TIniHistory& Process();

    void Note(const std::string& FileName, std::string_view Section, std::string_view Ident, std::string_view Value);
    // Whether Value is what was last noted for the key: the same text or the same integer.
    bool Holds(const std::string& FileName, std::string_view Section, std::string_view Ident, std::string_view Value) const;

private:
    static std::string KeyOf(std::string_view Section, std::string_view Ident);
    mutable std::mutex FLock;
    std::map<std::string, std::map<std::string, std::string>> FValues;
};

class TIniFile {
public:
    // Reads the file now. A missing file reads as empty. A name that is not an absolute path has
    // no folder to live in: it reads as empty and UpdateFile refuses it, so the file never follows
    // the working folder. Never creates the file or its folder.
    explicit TIniFile(std::string FileName);
    // The same with a history of its own, as another program's would be.
    TIniFile(std::string FileName, TIniHistory& History);
    // As if the file FileName held Bytes: the reading above without the file system.
    TIniFile(std::string FileName, std::string_view Bytes);
    // One editor per file: a copy would write back a second, diverging text.
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    // A settings file this big is not one the game made. Files up to this size are always read
    // and saved; a save of the game's keys adds a few hundred bytes, so the reader takes
    // SaveMargin more, and a file the game grew past MaxFileSize still reads at the next start.
    // A save that would pass MaxReadSize is refused with that reason: the game never writes a
    // file that it would then refuse to read.
    static constexpr std::size_t MaxFileSize = 1024 * 1024;
    static constexpr std::size_t SaveMargin = 64 * 1024;
    static constexpr std::size_t MaxReadSize = MaxFileSize + SaveMargin;
    // The maximum length of a value handed to the caller, as with a 2048-byte buffer.
    static constexpr std::size_t MaxValueLength = 2047;

    // The value's text, at most 2047 characters; Default when the file, section or key is
    // missing. A key's line without "=" holds an empty value.
    std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
    // The game's integer rules: leading blanks, a sign, decimal digits or up to eight hex digits
    // after "$", "x", "X", "0x", "0X". Anything else gives Default.
    std::int32_t ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const;

    // The key's line becomes Key=Value, the key spelt as the file spells it; a missing key gets a
    // line of its own after the section's last non-blank line, ending like its neighbours.
    // Names are taken without their surrounding blanks. Throws std::invalid_argument for text the
    // file cannot hold on one line: a line break in any argument, a key that is empty, holds "="
    // or begins with "[".
    void WriteString(const std::string& Section, const std::string& Ident, const std::string& Value);
    void WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value);

    // Whether a write has changed the text since it was read.
    bool Changed() const { return FChanged; }
    // The bytes UpdateFile writes: the edited text in the file's own encoding. Throws
    // EIniFileException("Unable to write to <file name>") when the file was not read or the
    // edits do not fit its encoding.
    std::string Contents() const;

    // Writes the edited text over the file, creating its folder if needed; writes nothing when
    // no write changed the text. The file is read again first, and only the keys this program
    // changed are written into what it holds now (see TIniHistory); saves of two programs into
    // one folder take turns. Temporary files that an earlier, killed save left beside the file
    // are removed. A link is followed and kept; the file's permission bits are kept,
    // and its owner where the process may set it. A file with other hard links is still replaced:
    // those names keep the old text, whole (writing in place could leave half a file).
    // Throws EIniFileException("Unable to write to <file name>", reason) when the file cannot be
    // written, also when it is read-only to us; standard error gets the same line with the reason.
    void UpdateFile();

private:
    enum class TEncoding : std::uint8_t { Bytes, Utf16LE, Utf16BE };
    struct TLookup;
    // A non-blank line: a section header with its name, or a key's line with its name and value.
    // A line without "=" is all key: its value is empty until a write gives it one.
    struct TEntry {
        std::uint32_t Begin;        // the content [Begin, End); the next line starts at Next
        std::uint32_t End;
        std::uint32_t Next;
        std::uint32_t NameBegin;    // the section's or the key's name, trimmed
        std::uint32_t NameEnd;
        std::uint32_t ValueBegin;   // after "=" and the blanks that follow it; End without "="
        bool Header;
    };
    TLookup Find(const std::string& Section, const std::string& Ident) const;
    std::optional<std::string_view> Value(const std::string& Section, const std::string& Ident) const;
    void IndexLines(std::size_t From, std::size_t To, std::vector<TEntry>& Out) const;
    const std::vector<TEntry>& Entries() const;
    // Replaces Count bytes at From, the start of a line, keeping the entries up to date.
    void Splice(std::size_t From, std::size_t Count, std::string_view Text);
    std::size_t SectionEntry(std::string_view Section) const;
    void Load(std::string_view Bytes);
    std::size_t BodyStart() const;
    void Note(const std::string& Section, const std::string& Ident, std::string_view Value) const;
    void WriteInto(const std::string& Target, const struct stat* Old);
    void NoteRefusal() const;
    bool Encode(std::string& Bytes) const;
    [[noreturn]] void Refuse(const std::string& Reason) const;

    std::string FFileName;
    std::string FText;         // the file's text as read and edited; UTF-8 for a UTF-16 file
    TEncoding FEncoding = TEncoding::Bytes;
    bool FChanged = false;
    std::string FRefusal;      // why the file is neither read nor replaced; empty when it was read
    TIniHistory* FHistory = nullptr;   // none for text that is not read from the file
    // The writes since the last save, in order: section, key, value.
    struct TEdit {
        std::string Section;
        std::string Ident;
        std::string Value;
    };
    std::vector<TEdit> FEdits;
    // The text's non-blank lines, made when first needed after a change: lookups walk these
    // instead of the bytes.
    mutable std::vector<TEntry> FEntries;
    mutable bool FIndexed = false;
    // The entry of the section last asked for, by that spelling: the keys of one section are
    // asked for in turn.
    mutable std::string FSectionName;
    mutable std::size_t FSectionEntry = 0;
    mutable bool FSectionKnown = false;
};

// The full path of the game's settings file: Frostvel.INI in the user's configuration folder,
// $XDG_CONFIG_HOME or else $HOME/.config, each only when it is an absolute path. With neither,
// the bare name, which TIniFile reads as missing and refuses to write.
std::string SettingsFileName();
// The settings file's name without a folder.
inline constexpr const char* SettingsBareName = "Frostvel.INI";
// Why SettingsFileName found no folder: where the file is kept, and what XDG_CONFIG_HOME and
// HOME hold instead. TIniFile gives it as its reason for the bare name.
std::string NoSettingsFolder();
