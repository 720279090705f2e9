#include "core/platform/IniFile.h"
#include "core/platform/IntegerText.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char C)
{
    // ^Z, the old end-of-file mark, still ends files from some editors.
    return C == ' ' || C == '\t' || C == '\v' || C == '\f' || C == '\x1A';
}

bool IsBreak(char C)
{
    return C == '\r' || C == '\n';
}

std::string_view Trim(std::string_view Text)
{
    while (!Text.empty() && IsBlank(Text.front()))
        Text.remove_prefix(1);
    while (!Text.empty() && IsBlank(Text.back()))
        Text.remove_suffix(1);
    return Text;
}

char AsciiLower(char C)
{
    return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
}

bool SameText(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t I = 0; I < A.size(); ++I)
        if (AsciiLower(A[I]) != AsciiLower(B[I]))
            return false;
    return true;
}

bool HasLineBreak(std::string_view Text)
{
    return Text.find_first_of("\r\n") != std::string_view::npos;
}

// One line of the text: [Begin, End) is its content, Next is where the following line starts.
// CRLF, LF and a lone CR all end a line.
struct TLine {
    std::size_t Begin;
    std::size_t End;
    std::size_t Next;
    bool HasBreak() const { return Next != End; }
};

TLine LineAt(const std::string& Text, std::size_t Begin)
{
    const char* const Start = Text.data() + Begin;
    const std::size_t Rest = Text.size() - Begin;
    // memchr finds either break far faster than a loop over the bytes.
    const auto* Lf = static_cast<const char*>(std::memchr(Start, '\n', Rest));
    const std::size_t Before = Lf != nullptr ? static_cast<std::size_t>(Lf - Start) : Rest;
    const auto* Cr = static_cast<const char*>(std::memchr(Start, '\r', Before));
    const std::size_t End = Begin + (Cr != nullptr ? static_cast<std::size_t>(Cr - Start) : Before);
    std::size_t Next = End;
    if (End < Text.size())
        Next += Text[End] == '\r' && End + 1 < Text.size() && Text[End + 1] == '\n' ? 2 : 1;
    return TLine{Begin, End, Next};
}

// The name of a section header "[ Name ]" (the text up to the last "]", trimmed), if the trimmed
// line is one.
bool SectionHeader(std::string_view Trimmed, std::string_view& Name)
{
    if (Trimmed.empty() || Trimmed.front() != '[')
        return false;
    const std::size_t Close = Trimmed.rfind(']');
    if (Close == 0 || Close == std::string_view::npos)
        return false;
    Name = Trim(Trimmed.substr(1, Close - 1));
    return true;
}

// The line break that a line added at At ends with: that of the nearest break before it, so an
// added line matches its neighbours in a file of mixed endings; LF in a file without one. Such a
// break can never join with the text after At: a lone CR is never followed by LF.
std::string_view LineEndingBefore(const std::string& Text, std::size_t At)
{
    for (std::size_t I = At; I > 0; --I) {
        if (Text[I - 1] == '\n')
            return I >= 2 && Text[I - 2] == '\r' ? "\r\n" : "\n";
        if (Text[I - 1] == '\r')
            return "\r";
    }
    return "\n";
}

std::string_view Unquoted(std::string_view Value)
{
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') && Value.back() == Value.front())
        Value = Value.substr(1, Value.size() - 2);
    return Value.substr(0, TIniFile::MaxValueLength);
}

// UTF-16 to UTF-8 and back. Only well-formed text is taken, so that writing back what was read
// gives the same bytes.
void AppendUtf8(std::string& Text, std::uint32_t C)
{
    const auto Byte = [&Text](std::uint32_t B) { Text += static_cast<char>(B); };
    if (C < 0x80) {
        Byte(C);
    } else if (C < 0x800) {
        Byte(0xC0 | C >> 6);
        Byte(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Byte(0xE0 | C >> 12);
        Byte(0x80 | (C >> 6 & 0x3F));
        Byte(0x80 | (C & 0x3F));
    } else {
        Byte(0xF0 | C >> 18);
        Byte(0x80 | (C >> 12 & 0x3F));
        Byte(0x80 | (C >> 6 & 0x3F));
        Byte(0x80 | (C & 0x3F));
    }
}

bool DecodeUtf16(std::string_view Bytes, bool BigEndian, std::string& Text)
{
    if (Bytes.size() % 2 != 0)
        return false;
    const auto Unit = [Bytes, BigEndian](std::size_t I) {
        const auto First = static_cast<unsigned char>(Bytes[I]);
        const auto Second = static_cast<unsigned char>(Bytes[I + 1]);
        return BigEndian ? std::uint32_t(First) << 8 | Second : std::uint32_t(Second) << 8 | First;
    };
    Text.reserve(Bytes.size() / 2);
    for (std::size_t I = 0; I < Bytes.size(); I += 2) {
        std::uint32_t C = Unit(I);
        if (C >= 0xDC00 && C <= 0xDFFF)
            return false;
        if (C >= 0xD800 && C <= 0xDBFF) {
            if (I + 2 >= Bytes.size())
                return false;
            const std::uint32_t Low = Unit(I + 2);
            if (Low < 0xDC00 || Low > 0xDFFF)
                return false;
            C = 0x10000 + ((C - 0xD800) << 10) + (Low - 0xDC00);
            I += 2;
        }
        AppendUtf8(Text, C);
    }
    return true;
}

bool EncodeUtf16(std::string_view Text, bool BigEndian, std::string& Bytes)
{
    const auto Put = [&Bytes, BigEndian](std::uint32_t Unit) {
        const char High = static_cast<char>(Unit >> 8);
        const char Low = static_cast<char>(Unit & 0xFF);
        Bytes += BigEndian ? High : Low;
        Bytes += BigEndian ? Low : High;
    };
    Bytes.reserve(Bytes.size() + Text.size() * 2);
    for (std::size_t I = 0; I < Text.size();) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        std::uint32_t C = Lead;
        std::size_t Length = 1;
        std::uint32_t Least = 0;
        if (Lead >= 0xF0 && Lead < 0xF8) {
            C = Lead & 0x07u;
            Length = 4;
            Least = 0x10000;
        } else if (Lead >= 0xE0 && Lead < 0xF0) {
            C = Lead & 0x0Fu;
            Length = 3;
            Least = 0x800;
        } else if (Lead >= 0xC0 && Lead < 0xE0) {
            C = Lead & 0x1Fu;
            Length = 2;
            Least = 0x80;
        } else if (Lead >= 0x80) {
            return false;
        }
        if (Text.size() - I < Length)
            return false;
        for (std::size_t K = 1; K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Text[I + K]);
            if ((Next & 0xC0) != 0x80)
                return false;
            C = C << 6 | (Next & 0x3Fu);
        }
        if (C < Least || C > 0x10FFFF || (C >= 0xD800 && C <= 0xDFFF))
            return false;
        if (C >= 0x10000) {
            Put(0xD800 + ((C - 0x10000) >> 10));
            Put(0xDC00 + ((C - 0x10000) & 0x3FF));
        } else {
            Put(C);
        }
        I += Length;
    }
    return true;
}

const std::string TooLarge = "larger than " + std::to_string(TIniFile::MaxReadSize / 1024) + " KiB";

// The bytes of the file at Path, if it is a regular file of at most MaxFileSize bytes. Returns
// why it is not read, or nothing (also when nothing is at the path).
std::string ReadFileBytes(const std::string& Path, std::string& Bytes)
{
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (Fd < 0) {
        const int Error = errno;
        struct stat Link {};
        if (Error == ENOENT && ::lstat(Path.c_str(), &Link) == 0 && S_ISLNK(Link.st_mode))
            return "a link to a missing file";
        if (Error == ENOENT || Error == ENOTDIR)
            return {};
        return std::strerror(Error);
    }
    struct TCloser {
        int Fd;
        ~TCloser() { ::close(Fd); }
    } Closer{Fd};

    struct stat Info {};
    if (::fstat(Fd, &Info) != 0)
        return std::strerror(errno);
    if (S_ISDIR(Info.st_mode))
        return "a folder, not a file";
    if (!S_ISREG(Info.st_mode))
        return "not a regular file";
    // The bound is on the bytes taken, not on the size the file claims, which can change.
    char Buffer[16384];
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got < 0)
            return std::strerror(errno);
        if (Got == 0)
            return {};
        if (Bytes.size() + static_cast<std::size_t>(Got) > TIniFile::MaxReadSize)
            return TooLarge;
        Bytes.append(Buffer, static_cast<std::size_t>(Got));
    }
}

// The name of a save's temporary file beside the file Base: Base.save-XXXXXX, the Xs letters
// or digits (mkstemp's). A name of that form is the game's own and nobody else's.
constexpr std::string_view TemporaryTag = ".save-";

bool IsTemporaryOf(std::string_view Name, std::string_view Base)
{
    if (Name.size() != Base.size() + TemporaryTag.size() + 6 || Name.substr(0, Base.size()) != Base
        || Name.substr(Base.size(), TemporaryTag.size()) != TemporaryTag)
        return false;
    for (const char C : Name.substr(Base.size() + TemporaryTag.size()))
        if (!((C >= '0' && C <= '9') || (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')))
            return false;
    return true;
}

// A save's hold on the folder of its file, by flock on the folder itself, so that nothing is
// added to it: the saves of two programs into one folder take turns, and while a save holds
// it, no other save is writing a temporary file there. The system lets go when the program
// ends, also when it is killed.
class TFolderLock {
public:
    explicit TFolderLock(const std::string& Folder)
        : FFd(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (FFd < 0)
            return;
        // A save takes milliseconds. Whatever holds the folder for two seconds is not a save
        // of this game, and the save goes ahead without it (and leaves temporaries alone).
        for (int Try = 0; Try < 400; ++Try) {
            if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
                FHeld = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return;
            ::usleep(5000);
        }
    }
    ~TFolderLock()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFolderLock(const TFolderLock&) = delete;
    TFolderLock& operator=(const TFolderLock&) = delete;

    bool Held() const { return FHeld; }

    // Removes the temporary files of Base that saves killed before their end left behind. With
    // the folder held, only a save that went ahead without it can be writing one, and such a
    // save holds its temporary file (flock, let go when the program ends): that one stays.
    // Only regular files of ours.
    void RemoveStaleTemporaries(std::string_view Base) const
    {
        if (!FHeld)
            return;
        const int ListFd = ::openat(FFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (ListFd < 0)
            return;
        DIR* const List = ::fdopendir(ListFd);
        if (List == nullptr) {
            ::close(ListFd);
            return;
        }
        while (const dirent* Entry = ::readdir(List)) {
            struct stat Info {};
            if (!IsTemporaryOf(Entry->d_name, Base) || ::fstatat(FFd, Entry->d_name, &Info, AT_SYMLINK_NOFOLLOW) != 0
                || !S_ISREG(Info.st_mode) || Info.st_uid != ::geteuid())
                continue;
            const int File = ::openat(FFd, Entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (File < 0)
                continue;
            struct stat Opened {};
            if (::flock(File, LOCK_EX | LOCK_NB) == 0 && ::fstat(File, &Opened) == 0 && Opened.st_dev == Info.st_dev
                && Opened.st_ino == Info.st_ino)
                ::unlinkat(FFd, Entry->d_name, 0);
            ::close(File);
        }
        ::closedir(List);
    }

private:
    int FFd;
    bool FHeld = false;
};

// Makes Folder and the folders above it that are missing, by their bytes.
bool MakeFolders(const std::string& Folder)
{
    for (std::size_t End = 1; End <= Folder.size(); ++End) {
        if (End < Folder.size() && Folder[End] != '/')
            continue;
        const std::string Part = Folder.substr(0, End);
        if (::mkdir(Part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    struct stat Info {};
    return ::stat(Folder.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::string FolderOf(const std::string& Path)
{
    const std::size_t Slash = Path.rfind('/');
    return Slash == 0 ? std::string("/") : Path.substr(0, Slash);
}

} // namespace

TIniHistory& TIniHistory::Process()
{
    static TIniHistory History;
    return History;
}

std::string TIniHistory::KeyOf(std::string_view Section, std::string_view Ident)
{
    std::string Key;
    for (const char C : Trim(Section))
        Key += AsciiLower(C);
    Key += '\0';
    for (const char C : Trim(Ident))
        Key += AsciiLower(C);
    return Key;
}

void TIniHistory::Note(const std::string& FileName, std::string_view Section, std::string_view Ident, std::string_view Value)
{
    const std::lock_guard<std::mutex> Guard(FLock);
    FValues[FileName][KeyOf(Section, Ident)] = std::string(Value);
}

bool TIniHistory::Holds(const std::string& FileName, std::string_view Section, std::string_view Ident,
                        std::string_view Value) const
{
    const std::lock_guard<std::mutex> Guard(FLock);
    const auto File = FValues.find(FileName);
    if (File == FValues.end())
        return false;
    const auto Key = File->second.find(KeyOf(Section, Ident));
    if (Key == File->second.end())
        return false;
    std::int32_t Old = 0;
    std::int32_t New = 0;
    return Key->second == Value || (TryStrToInt(Key->second, Old) && TryStrToInt(Value, New) && Old == New);
}

struct TIniFile::TLookup {
    bool SectionFound = false;
    bool KeyFound = false;
    std::size_t LineBegin = 0;     // the key's line, without its line break
    std::size_t LineEnd = 0;
    std::size_t KeyBegin = 0;      // the key's name as the line spells it
    std::size_t KeyEnd = 0;
    std::size_t ValueBegin = 0;    // after "=" and the blanks that follow it; LineEnd without "="
    std::size_t InsertAt = 0;      // just past the section's last non-blank line
    bool InsertNeedsBreak = false; // that line ends the file without a line break
};

void TIniFile::IndexLines(std::size_t From, std::size_t To, std::vector<TEntry>& Out) const
{
    const auto Offset = [this](std::string_view Part) { return static_cast<std::uint32_t>(Part.data() - FText.data()); };
    for (std::size_t Pos = From; Pos < To;) {
        const TLine Line = LineAt(FText, Pos);
        Pos = Line.Next;
        const std::string_view Content(FText.data() + Line.Begin, Line.End - Line.Begin);
        const std::string_view Trimmed = Trim(Content);
        if (Trimmed.empty())
            continue;
        TEntry Entry{static_cast<std::uint32_t>(Line.Begin), static_cast<std::uint32_t>(Line.End),
                     static_cast<std::uint32_t>(Line.Next), 0, 0, static_cast<std::uint32_t>(Line.End), false};
        std::string_view Name;
        if (SectionHeader(Trimmed, Name)) {
            Entry.Header = true;
        } else {
            const std::size_t Equals = Content.find('=');
            Name = Trim(Content.substr(0, Equals));
            if (Equals != std::string_view::npos) {
                std::size_t ValueBegin = Line.Begin + Equals + 1;
                while (ValueBegin < Line.End && IsBlank(FText[ValueBegin]))
                    ++ValueBegin;
                Entry.ValueBegin = static_cast<std::uint32_t>(ValueBegin);
            }
        }
        // An empty name points at its line, never at the end of the text's buffer.
        Entry.NameBegin = Name.empty() ? Entry.Begin : Offset(Name);
        Entry.NameEnd = Entry.NameBegin + static_cast<std::uint32_t>(Name.size());
        Out.push_back(Entry);
    }
}

const std::vector<TIniFile::TEntry>& TIniFile::Entries() const
{
    if (!FIndexed) {
        FSectionKnown = false;
        FEntries.clear();
        IndexLines(BodyStart(), FText.size(), FEntries);
        FIndexed = true;
    }
    return FEntries;
}

void TIniFile::Splice(std::size_t From, std::size_t Count, std::string_view Text)
{
    FText.replace(From, Count, Text);
    FChanged = true;
    if (!FIndexed)
        return;
    // The lines that began in the replaced bytes are read again; the later ones move.
    const auto Before = [](const TEntry& Entry, std::size_t At) { return Entry.Begin < At; };
    const auto First = std::lower_bound(FEntries.begin(), FEntries.end(), From, Before);
    const auto Last = std::lower_bound(First, FEntries.end(), From + Count, Before);
    const auto Index = static_cast<std::size_t>(First - FEntries.begin());
    if (FSectionKnown && FSectionEntry >= Index)
        FSectionKnown = false;
    const std::uint32_t Shift = static_cast<std::uint32_t>(Text.size() - Count);   // wraps when shorter
    for (auto Later = Last; Later != FEntries.end(); ++Later)
        for (std::uint32_t* Offset : {&Later->Begin, &Later->End, &Later->Next, &Later->NameBegin, &Later->NameEnd, &Later->ValueBegin})
            *Offset += Shift;
    std::vector<TEntry> Lines;
    IndexLines(From, From + Text.size(), Lines);
    FEntries.insert(FEntries.erase(First, Last), Lines.begin(), Lines.end());
}

std::size_t TIniFile::SectionEntry(std::string_view Section) const
{
    const std::vector<TEntry>& All = Entries();
    if (FSectionKnown && FSectionName == Section)
        return FSectionEntry;
    std::size_t At = 0;
    while (At < All.size()
           && !(All[At].Header && SameText({FText.data() + All[At].NameBegin, All[At].NameEnd - All[At].NameBegin}, Section)))
        ++At;
    FSectionName.assign(Section);
    FSectionEntry = At;
    FSectionKnown = true;
    return At;
}

TIniFile::TLookup TIniFile::Find(const std::string& Section, const std::string& Ident) const
{
    const std::string_view WantedKey = Trim(Ident);
    const std::vector<TEntry>& All = Entries();
    TLookup Result;
    // Only the first matching section counts.
    std::size_t At = SectionEntry(Trim(Section));
    if (At == All.size())
        return Result;
    Result.SectionFound = true;
    Result.InsertAt = All[At].Next;
    Result.InsertNeedsBreak = All[At].Next == All[At].End;
    for (++At; At < All.size() && !All[At].Header; ++At) {
        const TEntry& Entry = All[At];
        Result.InsertAt = Entry.Next;
        Result.InsertNeedsBreak = Entry.Next == Entry.End;
        if (SameText({FText.data() + Entry.NameBegin, Entry.NameEnd - Entry.NameBegin}, WantedKey)) {
            Result.KeyFound = true;
            Result.LineBegin = Entry.Begin;
            Result.LineEnd = Entry.End;
            Result.KeyBegin = Entry.NameBegin;
            Result.KeyEnd = Entry.NameEnd;
            Result.ValueBegin = Entry.ValueBegin;
            break;
        }
    }
    return Result;
}

TIniFile::TIniFile(std::string FileName)
    : TIniFile(std::move(FileName), TIniHistory::Process())
{
}

TIniFile::TIniFile(std::string FileName, TIniHistory& History)
    : FFileName(std::move(FileName)), FHistory(&History)
{
    try {
        if (FFileName.empty() || FFileName.front() != '/') {
            FRefusal = FFileName == SettingsBareName ? NoSettingsFolder() : "not an absolute path";
        } else {
            std::string Bytes;
            FRefusal = ReadFileBytes(FFileName, Bytes);
            if (FRefusal.empty())
                Load(Bytes);
        }
    } catch (const std::bad_alloc&) {
        FText = std::string();
        FRefusal = "out of memory";
    }
    NoteRefusal();
}

TIniFile::TIniFile(std::string FileName, std::string_view Bytes)
    : FFileName(std::move(FileName))
{
    try {
        Load(Bytes);
    } catch (const std::bad_alloc&) {
        FText = std::string();
        FRefusal = "out of memory";
    }
}

void TIniFile::Load(std::string_view Bytes)
{
    FIndexed = false;
    FText.clear();
    FEncoding = TEncoding::Bytes;
    if (Bytes.size() > MaxReadSize) {
        FRefusal = TooLarge;
        return;
    }
    const std::string_view Head = Bytes.substr(0, 4);
    if (Head == std::string_view("\xFF\xFE\0\0", 4) || Head == std::string_view("\0\0\xFE\xFF", 4)) {
        FRefusal = "UTF-32, an encoding it cannot read";
        return;
    }
    if (Head.substr(0, 2) == "\xFF\xFE" || Head.substr(0, 2) == "\xFE\xFF") {
        FEncoding = Head[0] == '\xFF' ? TEncoding::Utf16LE : TEncoding::Utf16BE;
        if (!DecodeUtf16(Bytes.substr(2), FEncoding == TEncoding::Utf16BE, FText)) {
            FText.clear();
            FRefusal = "not well-formed UTF-16";
        }
        return;
    }
    FText.assign(Bytes);
}

std::size_t TIniFile::BodyStart() const
{
    // A UTF-16 file's mark was its first two bytes: a U+FEFF in the text after them is text.
    return FEncoding == TEncoding::Bytes && std::string_view(FText).substr(0, Utf8Bom.size()) == Utf8Bom
               ? Utf8Bom.size()
               : 0;
}

void TIniFile::Note(const std::string& Section, const std::string& Ident, std::string_view Value) const
{
    if (FHistory != nullptr)
        FHistory->Note(FFileName, Section, Ident, Value);
}

void TIniFile::NoteRefusal() const
{
    if (!FRefusal.empty())
        std::fprintf(stderr, "Not reading %s: %s\n", FFileName.c_str(), FRefusal.c_str());
}

std::optional<std::string_view> TIniFile::Value(const std::string& Section, const std::string& Ident) const
{
    const TLookup Found = Find(Section, Ident);
    if (!Found.KeyFound)
        return std::nullopt;
    return Unquoted(Trim(std::string_view(FText).substr(Found.ValueBegin, Found.LineEnd - Found.ValueBegin)));
}

std::string TIniFile::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const
{
    std::string Result(Value(Section, Ident).value_or(std::string_view(Default).substr(0, MaxValueLength)));
    Note(Section, Ident, Result);
    return Result;
}

std::int32_t TIniFile::ReadInteger(const std::string& Section, const std::string& Ident, std::int32_t Default) const
{
    std::int32_t Result = Default;
    const std::optional<std::string_view> Text = Value(Section, Ident);
    if (!Text || !TryStrToInt(*Text, Result))
        Result = Default;
    Note(Section, Ident, std::to_string(Result));
    return Result;
}

void TIniFile::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    const std::string_view SectionName = Trim(Section);
    const std::string_view Key = Trim(Ident);
    if (HasLineBreak(SectionName) || HasLineBreak(Value) || HasLineBreak(Key) || Key.empty()
        || Key.find('=') != std::string_view::npos || Key.front() == '[')
        throw std::invalid_argument("TIniFile: a section, key or value that does not fit on one line");

    try {
        const auto Same = [&](const TEdit& Edit) { return SameText(Trim(Edit.Section), SectionName) && SameText(Trim(Edit.Ident), Key); };
        if (const auto Earlier = std::find_if(FEdits.begin(), FEdits.end(), Same); Earlier != FEdits.end())
            Earlier->Value = Value;
        else
            FEdits.push_back({Section, Ident, Value});

        const TLookup Found = Find(Section, Ident);
        if (Found.KeyFound) {
            std::string Line(FText, Found.KeyBegin, Found.KeyEnd - Found.KeyBegin);
            Line += '=';
            Line += Value;
            if (std::string_view(FText).substr(Found.LineBegin, Found.LineEnd - Found.LineBegin) != Line)
                Splice(Found.LineBegin, Found.LineEnd - Found.LineBegin, Line);
            return;
        }

        std::size_t At = FText.size();
        const bool NeedsBreak = Found.SectionFound ? Found.InsertNeedsBreak
                                                   : At > BodyStart() && !IsBreak(FText.back());
        if (Found.SectionFound)
            At = Found.InsertAt;
        const std::string_view Eol = LineEndingBefore(FText, At);
        // The last line, which gains a break, is rewritten with the new lines.
        std::size_t From = At;
        if (NeedsBreak)
            while (From > BodyStart() && !IsBreak(FText[From - 1]))
                --From;
        std::string Lines = FText.substr(From, At - From);
        if (NeedsBreak)
            Lines += Eol;
        if (!Found.SectionFound) {
            Lines += '[';
            Lines += SectionName;
            Lines += ']';
            Lines += Eol;
        }
        Lines += Key;
        Lines += '=';
        Lines += Value;
        Lines += Eol;
        Splice(From, At - From, Lines);
    } catch (const std::bad_alloc&) {
        // The edit is lost, so the file must not be written without it.
        FIndexed = false;
        FChanged = true;
        FRefusal = "out of memory";
    }
}

void TIniFile::WriteInteger(const std::string& Section, const std::string& Ident, std::int32_t Value)
{
    WriteString(Section, Ident, std::to_string(Value));
}

bool TIniFile::Encode(std::string& Bytes) const
{
    Bytes = FEncoding == TEncoding::Utf16LE ? "\xFF\xFE" : "\xFE\xFF";
    return EncodeUtf16(FText, FEncoding == TEncoding::Utf16BE, Bytes);
}

std::string TIniFile::Contents() const
{
    if (!FRefusal.empty())
        throw EIniFileException("Unable to write to " + FFileName);
    if (FEncoding == TEncoding::Bytes)
        return FText;
    std::string Bytes;
    if (!Encode(Bytes))
        throw EIniFileException("Unable to write to " + FFileName);
    return Bytes;
}

void TIniFile::Refuse(const std::string& Reason) const
{
    const std::string Message = "Unable to write to " + FFileName;
    std::fprintf(stderr, "%s: %s\n", Message.c_str(), Reason.c_str());
    throw EIniFileException(Message, Reason);
}

void TIniFile::UpdateFile()
{
    // An unchanged file keeps everything: its links, owner, mode and time. It holds every value
    // written, and this program holds them too.
    if (!FChanged) {
        for (const TEdit& Edit : FEdits)
            Note(Edit.Section, Edit.Ident, Edit.Value);
        FEdits.clear();
        return;
    }
    if (!FRefusal.empty())
        Refuse(FRefusal);
    try {
        // A link is followed: its target gets the text and the link stays. A link to nothing
        // says the file's home is gone (an unmounted disk, a moved folder); nothing is made there.
        // The path stays bytes throughout: any name the system takes is one the game can save to.
        std::string Target = FFileName;
        struct stat Info {};
        if (::lstat(FFileName.c_str(), &Info) == 0 && S_ISLNK(Info.st_mode)) {
            char* Resolved = ::realpath(FFileName.c_str(), nullptr);
            if (Resolved == nullptr)
                Refuse(errno == ENOENT ? "a link to a missing file" : std::strerror(errno));
            Target = Resolved;
            std::free(Resolved);
        }
        const std::string Folder = FolderOf(Target);
        if (::stat(Target.c_str(), &Info) != 0) {
            if (errno != ENOENT)
                Refuse(std::strerror(errno));
            if (!MakeFolders(Folder))
                Refuse("its folder cannot be made");
        }

        const TFolderLock Lock(Folder);
        Lock.RemoveStaleTemporaries(std::string_view(Target).substr(Target.rfind('/') + 1));

        // What the file holds now, with only this program's changes written into it.
        const bool Exists = ::stat(Target.c_str(), &Info) == 0;
        const int StatError = errno;
        std::string Current;
        if (Exists) {
            if (!S_ISREG(Info.st_mode))
                Refuse("not a regular file");
            // Replacing needs only the folder's permission; a file we may not write is not ours to change.
            if (::faccessat(AT_FDCWD, Target.c_str(), W_OK, AT_EACCESS) != 0)
                Refuse(std::strerror(errno));
            if (const std::string Why = ReadFileBytes(Target, Current); !Why.empty())
                Refuse(Why);
        } else if (StatError != ENOENT) {
            Refuse(std::strerror(StatError));
        }
        const std::vector<TEdit> Edits = std::move(FEdits);
        FEdits.clear();
        Load(Current);
        if (!FRefusal.empty())
            Refuse(FRefusal);
        FChanged = false;
        for (const TEdit& Edit : Edits) {
            const bool Unchanged = FHistory != nullptr && FHistory->Holds(FFileName, Edit.Section, Edit.Ident, Edit.Value);
            if (!Unchanged || !Find(Edit.Section, Edit.Ident).KeyFound)
                WriteString(Edit.Section, Edit.Ident, Edit.Value);
        }
        if (!FRefusal.empty())
            Refuse(FRefusal);
        if (FChanged)
            WriteInto(Target, Exists ? &Info : nullptr);
        FChanged = false;
        FEdits.clear();
        for (const TEdit& Edit : Edits)
            Note(Edit.Section, Edit.Ident, Edit.Value);
    } catch (const std::bad_alloc&) {
        Refuse("out of memory");
    }
}

void TIniFile::WriteInto(const std::string& Target, const struct stat* Old)
{
    std::string Encoded;
    if (FEncoding != TEncoding::Bytes && !Encode(Encoded))
        Refuse("text that UTF-16 cannot hold");
    const std::string& Bytes = FEncoding == TEncoding::Bytes ? FText : Encoded;
    if (Bytes.size() > MaxReadSize)
        Refuse("it would grow " + TooLarge + ", more than the game reads back");

    // The temporary file is held while it is written, so that a save that has the folder leaves
    // it alone; one removed before the hold took (by such a save, which saw it unheld) is made anew.
    std::string Temporary;
    int Fd = -1;
    for (int Try = 0; Try < 5 && Fd < 0; ++Try) {
        Temporary = Target + std::string(TemporaryTag) + "XXXXXX";
        Fd = ::mkostemp(Temporary.data(), O_CLOEXEC);
        if (Fd < 0)
            Refuse(std::strerror(errno));
        struct stat Made {}, Named {};
        while (::flock(Fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        if (::fstat(Fd, &Made) != 0 || ::stat(Temporary.c_str(), &Named) != 0 || Made.st_dev != Named.st_dev
            || Made.st_ino != Named.st_ino) {
            ::close(Fd);
            Fd = -1;
        }
    }
    if (Fd < 0)
        Refuse("its temporary file was removed while it was made");
    const auto Fail = [&](const std::string& Why) {
        ::close(Fd);
        ::unlink(Temporary.c_str());
        Refuse(Why);
    };
    if (Old != nullptr) {
        // The owner first: changing it clears set-id bits, which the mode then restores.
        if (::fchown(Fd, Old->st_uid, Old->st_gid) != 0 && ::fchown(Fd, static_cast<uid_t>(-1), Old->st_gid) != 0) {
            // Not ours to give away: the file becomes the saver's, as any new file would.
        }
        if (::fchmod(Fd, Old->st_mode & 07777) != 0)
            Fail(std::strerror(errno));
    } else {
        // mkstemp makes the file private; a new settings file gets the usual mode.
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        if (::fchmod(Fd, 0666 & ~Mask) != 0)
            Fail(std::strerror(errno));
    }
    // Every write checked: a short one (a full disk, a file size limit) leaves the old file.
    for (std::size_t Done = 0; Done < Bytes.size();) {
        const ssize_t Wrote = ::write(Fd, Bytes.data() + Done, Bytes.size() - Done);
        if (Wrote < 0 && errno == EINTR)
            continue;
        if (Wrote <= 0)
            Fail(Wrote < 0 ? std::strerror(errno) : "a short write");
        Done += static_cast<std::size_t>(Wrote);
    }
    if (::fsync(Fd) != 0)
        Fail(std::strerror(errno));
    // The hold lasts until the file has its name (a copy of the descriptor keeps it).
    const int Hold = ::dup(Fd);
    if (Hold < 0)
        Fail(std::strerror(errno));
    const auto Unhold = [Hold] { ::close(Hold); };
    if (::close(Fd) != 0) {
        const std::string Why = std::strerror(errno);
        ::unlink(Temporary.c_str());
        Unhold();
        Refuse(Why);
    }
    if (::rename(Temporary.c_str(), Target.c_str()) != 0) {
        const std::string Why = std::strerror(errno);
        ::unlink(Temporary.c_str());
        Unhold();
        Refuse(Why);
    }
    Unhold();
}

std::string NoSettingsFolder()
{
    const auto Shown = [](const char* Name) {
        const char* Value = std::getenv(Name);
        if (Value == nullptr)
            return std::string(Name) + " is not set";
        // A value of any length is named, within reason.
        constexpr std::size_t MaxShown = 200;
        const std::string Text(Value, std::min(std::strlen(Value), MaxShown));
        return std::string(Name) + " is \"" + Text + (Text.size() < std::strlen(Value) ? "...\"" : "\"");
    };
    return std::string("no folder for it (it is kept as $XDG_CONFIG_HOME/") + SettingsBareName + " or else $HOME/.config/" +
           SettingsBareName + ", each only with an absolute path, and " + Shown("XDG_CONFIG_HOME") + ", " +
           Shown("HOME") + ")";
}

std::string SettingsFileName()
{
    // Only an absolute folder counts, as the base-directory rule says: a relative one would put
    // the file wherever the game happens to start.
    const auto Absolute = [](const char* Name) {
        const char* Value = std::getenv(Name);
        return Value != nullptr && Value[0] == '/' ? std::string(Value) : std::string();
    };
    std::string Folder = Absolute("XDG_CONFIG_HOME");
    if (Folder.empty()) {
        const std::string Home = Absolute("HOME");
        if (Home.empty())
            return "Frostvel.INI";
        Folder = Home + (Home.back() == '/' ? ".config" : "/.config");
    }
    if (Folder.back() != '/')
        Folder += '/';
    return Folder + SettingsBareName;
}
