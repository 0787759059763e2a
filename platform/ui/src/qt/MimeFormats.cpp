// One mapping of the clipboard's formats to the desktop's mime types, for
// the clipboard and drag and drop alike: CF_UNICODETEXT and CF_TEXT as
// text, CF_HDROP as a list of file URLs (Windows paths through the drive
// table), "HTML Format" as HTML, a registered format by its name as
// "application/x-orvida." and the name, a private format (CF_PRIVATEFIRST
// to CF_PRIVATELAST) by its number as "application/x-orvida-format." and
// the decimal number, CF_DIB as a PNG image (and an image of another
// program, PNG, BMP, JPEG or any the toolkit reads, as a CF_DIB of 24
// bits, or 32 with its alpha). Data of ours carries its formats
// as they are besides, so the program reads back exactly what it placed.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "qt/GuiQt.h"
#include "ui/Clipboard.h"
#include "ui/ClipboardHtml.h"
#include "ui/DropFiles.h"
#include "win32/Paths.h"
#include "win32/TextConv.h"

namespace plat::ui::qt {
namespace {

constexpr char kOwnTypePrefix[] = "application/x-orvida.";
constexpr char kPrivateTypePrefix[] = "application/x-orvida-format.";
constexpr UINT kPrivateFormatFirst = 0x0200, kPrivateFormatLast = 0x02FF;

class OwnFormatsMimeData final : public QMimeData {
 public:
  explicit OwnFormatsMimeData(DragFormats formats) : m_formats(std::move(formats)) {}
  const DragFormats& Formats() const { return m_formats; }

 private:
  DragFormats m_formats;
};

UINT HtmlClipboardFormat() {
  static const UINT format = RegisterClipboardFormatW(u"HTML Format");
  return format;
}

// Units up to the first NUL (the whole block without one).
std::u16string TextOfUnicodeBlock(const std::vector<BYTE>& bytes) {
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
  return text.substr(0, text.find(u'\0'));
}

std::vector<BYTE> UnicodeBlockOfText(const std::u16string& text) {
  std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size() * 2);
  return bytes;
}

std::vector<BYTE> BlockOfBytes(const std::string& text, bool withNul) {
  std::vector<BYTE> bytes(text.begin(), text.end());
  if (withNul) bytes.push_back(0);
  return bytes;
}

QString QStringOf(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U16Of(const QString& text) { return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size()); }

// The file URLs of a CF_HDROP block; a path the drive table cannot map is
// left out and logged.
QList<QUrl> UrlsOfDropFiles(const std::vector<BYTE>& bytes) {
  QList<QUrl> urls;
  auto paths = ReadDropFiles(bytes.data(), bytes.size());
  if (!paths) return urls;
  for (const std::u16string& path : *paths) {
    std::optional<std::string> posix = ToPosixPath(path);
    if (!posix) {
      std::fprintf(stderr, "Left out a file that has no place on this system: %s\n", ToUtf8(path).c_str());
      continue;
    }
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(*posix)));
  }
  return urls;
}

// A CF_HDROP block of the local files among the URLs: another scheme or a
// remote host gives no entry, and a path with no Windows form is left out
// and logged. Nothing when no file is left.
std::optional<std::vector<BYTE>> DropFilesOfUrls(const QList<QUrl>& urls) {
  std::vector<std::u16string> paths;
  for (const QUrl& url : urls) {
    if (!url.isLocalFile() || !url.host().isEmpty()) continue;
    const std::string posix = url.toLocalFile().toStdString();
    std::optional<std::u16string> windows = ToWindowsPath(posix);
    if (!windows) {
      std::fprintf(stderr, "Left out a file that has no Windows path: %s\n", posix.c_str());
      continue;
    }
    paths.push_back(*windows);
  }
  if (paths.empty()) return std::nullopt;
  HGLOBAL block = MakeDropFiles(paths);
  if (!block) return std::nullopt;
  std::vector<BYTE> bytes = GlobalBlockBytes(block);
  ::GlobalFree(block);
  return bytes;
}

std::optional<std::string> RegisteredFormatName(UINT format) {
  if (format < 0xC000) return std::nullopt;
  char16_t name[256];
  const int length = GetClipboardFormatNameW(format, name, 256);
  if (length <= 0) return std::nullopt;
  return ToUtf8(std::u16string_view(name, static_cast<size_t>(length)));
}

bool IsPrivateFormat(UINT format) { return format >= kPrivateFormatFirst && format <= kPrivateFormatLast; }

// The private format a type of ours names: decimal digits only, in the
// private range; nothing for any other type.
std::optional<UINT> PrivateFormatOfType(const QString& type) {
  const QString prefix = QString::fromLatin1(kPrivateTypePrefix);
  if (!type.startsWith(prefix)) return std::nullopt;
  const QString digits = type.mid(prefix.size());
  if (digits.isEmpty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); }))
    return std::nullopt;
  const UINT format = digits.toUInt();
  return IsPrivateFormat(format) ? std::optional<UINT>(format) : std::nullopt;
}

// A packed DIB (header, masks, colour table, bits) as the toolkit's image:
// a BMP file of it; null for bytes no BMP reader takes.
QImage ImageOfDib(const std::vector<BYTE>& dib) {
  auto read32 = [&](size_t at) {
    return at + 4 <= dib.size() ? uint32_t(dib[at]) | uint32_t(dib[at + 1]) << 8 | uint32_t(dib[at + 2]) << 16 |
                                      uint32_t(dib[at + 3]) << 24
                                : 0u;
  };
  const uint32_t headerSize = read32(0);
  if (headerSize < 40 || dib.size() < headerSize) return QImage();
  const uint32_t bits = dib[14] | uint32_t(dib[15]) << 8, compression = read32(16), used = read32(32);
  const uint32_t colours = used ? used : (bits <= 8 ? 1u << bits : 0u);
  const uint64_t offset = 14ull + headerSize + (compression == 3 && headerSize == 40 ? 12 : 0) + uint64_t(colours) * 4;
  const uint64_t total = 14ull + dib.size();
  if (offset > total || total > 0x7FFFFFFFull) return QImage();
  QByteArray file;
  file.reserve(qsizetype(total));
  file.append("BM", 2);
  for (uint64_t v : {total, uint64_t(0), offset})
    for (int shift = 0; shift < 32; shift += 8) file.append(char((v >> shift) & 0xFF));
  file.append(reinterpret_cast<const char*>(dib.data()), qsizetype(dib.size()));
  return QImage::fromData(file, "BMP");
}

// The image as a packed DIB: 24-bit rows, or 32-bit with its alpha, bottom up.
std::vector<BYTE> DibOfImage(const QImage& picture) {
  if (picture.isNull()) return {};
  const bool alpha = picture.hasAlphaChannel();
  const QImage image = picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
  const int width = image.width(), height = image.height(), bytesPerPixel = alpha ? 4 : 3;
  const size_t stride = (size_t(width) * bytesPerPixel + 3) & ~size_t(3);
  std::vector<BYTE> dib(40 + stride * size_t(height), 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = BYTE(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, uint32_t(width));
  put32(8, uint32_t(height));
  dib[12] = 1;
  dib[14] = BYTE(bytesPerPixel * 8);
  put32(20, uint32_t(stride * size_t(height)));
  for (int y = 0; y < height; ++y) {
    const uchar* row = image.constScanLine(y);
    BYTE* out = dib.data() + 40 + stride * size_t(height - 1 - y);
    if (alpha) {
      std::memcpy(out, row, size_t(width) * 4);  // ARGB32 is B, G, R, A in memory here
    } else {
      for (int x = 0; x < width; ++x) {
        out[x * 3] = row[x * 3 + 2];
        out[x * 3 + 1] = row[x * 3 + 1];
        out[x * 3 + 2] = row[x * 3];
      }
    }
  }
  return dib;
}

// The first image among the mime data's: the toolkit's own, else any
// image type it reads.
QImage ImageOfMimeData(const QMimeData* mime) {
  if (mime->hasImage()) {
    const QImage image = qvariant_cast<QImage>(mime->imageData());
    if (!image.isNull()) return image;
  }
  for (const QString& type : mime->formats()) {
    if (!type.startsWith(QStringLiteral("image/"))) continue;
    const QImage image = QImage::fromData(mime->data(type));
    if (!image.isNull()) return image;
  }
  return QImage();
}

}  // namespace

QMimeData* MimeDataOfFormats(const DragFormats& formats) {
  auto* mime = new OwnFormatsMimeData(formats);
  bool hasUnicode = false;
  for (const auto& [format, bytes] : formats) hasUnicode = hasUnicode || format == CF_UNICODETEXT;
  for (const auto& [format, bytes] : formats) {
    if (format == CF_UNICODETEXT) {
      mime->setText(QStringOf(TextOfUnicodeBlock(bytes)));
    } else if (format == CF_TEXT && !hasUnicode) {
      const std::string text(bytes.begin(), bytes.end());
      mime->setText(QStringOf(FromCodePage(text.substr(0, text.find('\0')))));
    } else if (format == CF_HDROP) {
      const QList<QUrl> urls = UrlsOfDropFiles(bytes);
      if (!urls.isEmpty()) mime->setUrls(urls);
    } else if (format == HtmlClipboardFormat()) {
      if (auto html = ReadHtmlFormat(bytes.data(), bytes.size())) mime->setHtml(QString::fromStdString(html->html));
    } else if (format == CF_DIB) {
      const QImage image = ImageOfDib(bytes);
      QByteArray png;
      QBuffer buffer(&png);
      if (!image.isNull() && buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG"))
        mime->setData(QStringLiteral("image/png"), png);
    } else if (IsPrivateFormat(format)) {
      mime->setData(QString::fromLatin1(kPrivateTypePrefix) + QString::number(format),
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    } else if (auto name = RegisteredFormatName(format)) {
      mime->setData(QString::fromStdString(kOwnTypePrefix + *name),
                    QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
  }
  return mime;
}

bool IsOwnMimeData(const QMimeData* mime) { return dynamic_cast<const OwnFormatsMimeData*>(mime) != nullptr; }

DragFormats FormatsOfMimeData(const QMimeData* mime) {
  if (!mime) return {};
  if (auto* own = dynamic_cast<const OwnFormatsMimeData*>(mime)) return own->Formats();
  DragFormats formats;
  // Qt answers hasText for a list of URLs too: only text the program placed is text.
  const QStringList types = mime->formats();
  const bool hasText = std::any_of(types.begin(), types.end(), [](const QString& type) { return type.startsWith(QStringLiteral("text/plain")); });
  if (hasText) {
    const std::u16string text = U16Of(mime->text());
    formats.emplace_back(CF_UNICODETEXT, UnicodeBlockOfText(text));
    formats.emplace_back(CF_TEXT, BlockOfBytes(ToCodePage(text), true));
  }
  if (mime->hasUrls())
    if (auto files = DropFilesOfUrls(mime->urls())) formats.emplace_back(CF_HDROP, std::move(*files));
  if (mime->hasHtml()) formats.emplace_back(HtmlClipboardFormat(), BlockOfBytes(MakeHtmlFormat(mime->html().toStdString()), false));
  if (std::vector<BYTE> dib = DibOfImage(ImageOfMimeData(mime)); !dib.empty()) formats.emplace_back(CF_DIB, std::move(dib));
  for (const QString& type : types)
    if (auto format = PrivateFormatOfType(type)) {
      const QByteArray data = mime->data(type);
      formats.emplace_back(*format, std::vector<BYTE>(data.begin(), data.end()));
    }
  const QString prefix = QString::fromLatin1(kOwnTypePrefix);
  for (const QString& type : types) {
    if (!type.startsWith(prefix) || type.size() == prefix.size()) continue;
    const std::u16string name = U16Of(type.mid(prefix.size()));
    const UINT format = RegisterClipboardFormatW(name.c_str());
    if (format == 0 || format == HtmlClipboardFormat()) continue;
    const QByteArray data = mime->data(type);
    formats.emplace_back(format, std::vector<BYTE>(data.begin(), data.end()));
  }
  return formats;
}

}  // namespace plat::ui::qt
