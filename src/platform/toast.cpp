// The parts of a toast that are the same text on every system: the script and its command line.
#include "platform/toast.h"

#include <fmt/format.h>

namespace quenlow::platform {

std::string first_chars(std::string_view utf8, size_t count) {
  size_t chars = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    // A character starts at every byte that isn't a continuation byte (10xxxxxx).
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80 && chars++ == count) return std::string(utf8.substr(0, i));
  }
  return std::string(utf8);
}

std::string base64(std::string_view bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 2 < bytes.size(); i += 3) {
    const uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += digits[(n >> 6) & 63];
    out += digits[n & 63];
  }
  if (const size_t rest = bytes.size() - i; rest > 0) {
    uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += digits[n >> 18];
    out += digits[(n >> 12) & 63];
    out += rest == 2 ? digits[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string toast_script(std::string_view title, std::string_view body) {
  // One line of statements; only single-quoted strings, so the command line needs no inner quotes.
  return fmt::format(
      "$e=[Text.Encoding]::UTF8;"
      "$t=$e.GetString([Convert]::FromBase64String('{}'));"
      "$b=$e.GetString([Convert]::FromBase64String('{}'));"
      "$null=[Windows.UI.Notifications.ToastNotificationManager, Windows.UI.Notifications, ContentType = WindowsRuntime];"
      "$null=[Windows.Data.Xml.Dom.XmlDocument, Windows.Data.Xml.Dom.XmlDocument, ContentType = WindowsRuntime];"
      "$x=New-Object Windows.Data.Xml.Dom.XmlDocument;"
      "$x.LoadXml('<toast><visual><binding template=''ToastGeneric''><text></text><text></text></binding></visual></toast>');"
      "$n=$x.GetElementsByTagName('text');"
      "$null=$n.Item(0).AppendChild($x.CreateTextNode('Quenlow: '+$t));"
      "$null=$n.Item(1).AppendChild($x.CreateTextNode($b));"
      "[Windows.UI.Notifications.ToastNotificationManager]::CreateToastNotifier('{}')"
      ".Show([Windows.UI.Notifications.ToastNotification]::new($x))",
      base64(first_chars(title, TOAST_TEXT_CHARS)), base64(first_chars(body, TOAST_TEXT_CHARS)), TOAST_APP_ID);
}

std::vector<std::string> toast_command(std::string_view title, std::string_view body) {
  return {"powershell", "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command",
          toast_script(title, body)};
}

std::string windows_command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& arg : args) {
    if (!line.empty()) line += ' ';
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += arg;
      continue;
    }
    line += '"';
    size_t backslashes = 0;
    for (const char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes before a quote are doubled and the quote escaped; elsewhere they are literal.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

}  // namespace quenlow::platform
