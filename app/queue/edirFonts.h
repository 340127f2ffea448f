#pragma once
#include <string>
#include <vector>

// A font map of an interpreter's font folder: one font a line, "/Name (file)". Keeps the lines
// before the first font line and the font entries, each marked when its name has one of the
// product's own font prefixes; rewrites the map and deletes a font's file.
class edirFonts {
  public:
    struct Font {
        std::string name;
        std::string file;
        bool prefixed = false;
    };

    edirFonts() = default;
    virtual ~edirFonts() = default;

    // 0, or -1 when the file cannot be opened (the path is kept either way).
    int Read(const char* path);
    // 0, or -1 when the map cannot be made writable, opened or written; a map that was
    // read-only is read-only again afterwards.
    int Write();
    // Replaces the first entry of that name (case counts), else appends one. 0.
    int AddFont(const char* name, const char* file, bool prefixed);
    int AddHeaderLine(const char* text);
    // Deletes the file of that name in the map's folder, then the entry at index: 0, or -1 when
    // the index or the name is refused or the file cannot be deleted.
    int DeleteFont(int index, const char* fileName);
    void Clear();

    // True when the name begins with one of the product's font prefixes.
    static bool HasFontPrefix(const std::string& name);

    const std::string& GetPath() const { return m_path; }
    const std::string& GetError() const { return m_error; }
    const std::vector<std::string>& GetHeaderLines() const { return m_header; }
    const std::vector<Font>& GetFonts() const { return m_fonts; }

  private:
    std::string m_path;
    std::string m_error;
    std::vector<std::string> m_header;
    std::vector<Font> m_fonts;
};
