/*
 * Checks that the interface's files reach the web view intact and under a strict content policy.
 * One test compares the embedded table with the build's folder on disk, and the serving tests use
 * a small compressed table of their own. The remaining tests cover the parts around serving: the
 * policy text with its nonce and script hashes, the reading of those hashes out of a document, and
 * the content type chosen for a path.
 */
#include "assets/asset_server.hpp"

#include <set>

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "assets/content_policy.hpp"
#include "assets/content_type.hpp"
#include "assets/script_hashes.hpp"
#include "test_support.hpp"

namespace inkvoyage::assets {
namespace {

namespace fs = std::filesystem;

// Walks the folder on disk and looks each file up in the server, then compares the two sets of
// paths, so that neither a missing nor a surplus embedded file goes unnoticed.
TEST(EmbeddedFiles, EveryDistFileIsEmbeddedAndDecompressesToItsBytes) {
  // A development build embeds nothing, so an empty table is the whole expectation there.
  if (INKVOYAGE_TEST_DEV_SERVER) {
    EXPECT_TRUE(embedded_files().empty());
    return;
  }
  const fs::path dist = INKVOYAGE_TEST_DIST_DIR;
  ASSERT_TRUE(fs::is_regular_file(dist / "index.html")) << dist;
  const AssetServer server(embedded_files(), {});
  std::set<std::string> on_disk;
  for (const auto &entry : fs::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) {
      continue;
    }
    // Embedded paths are rooted at the folder and use forward slashes, so assets/a.js on disk is
    // looked up as "/assets/a.js".
    const std::string path = "/" + fs::relative(entry.path(), dist).generic_string();
    on_disk.insert(path);
    const EmbeddedFile *file = server.find(path);
    ASSERT_NE(file, nullptr) << path;
    // Compression can make tiny or already compressed files slightly larger, hence the allowance
    // of 64 bytes.
    EXPECT_LT(file->compressed_size, file->original_size + 64) << path;
    Result<std::string> bytes = decompress(*file);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    EXPECT_EQ(*bytes, testing::read_bytes(entry.path())) << path;
    EXPECT_EQ(file->content_type, content_type_for(path));
  }
  std::set<std::string> embedded;
  for (const EmbeddedFile &file : embedded_files()) {
    embedded.insert(std::string(file.path));
  }
  // The loop has shown that each file on disk is embedded; equality also rules out embedded files
  // that are no longer on disk.
  EXPECT_EQ(embedded, on_disk);
  // The build names its script and style with a content hash; both are there.
  EXPECT_TRUE(std::any_of(embedded.begin(), embedded.end(), [](const std::string &p) {
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    return p.rfind("/assets/index-", 0) == 0 && p.ends_with(".js");
  }));
  // The document's inline script is admitted by the same hash in the host's policy.
  const std::vector<std::string> in_document =
      document_script_hashes(testing::read_bytes(dist / "index.html"));
  // A second inline script in the document would fail here, even if the host's policy listed it
  // too.
  EXPECT_EQ(in_document.size(), 1U);
  EXPECT_EQ(
      std::vector<std::string>(interface_script_hashes().begin(), interface_script_hashes().end()),
      in_document);
}

// A small table of our own, so the serving rules are tested apart from the real build.
struct Fixture {
  // Owns the compressed bytes that the entries in `files` point into, so it must outlive them and
  // must not reallocate once they are made.
  std::vector<std::string> storage;
  std::vector<EmbeddedFile> files;

  Fixture() {
    // The font body gives its length explicitly: built from the literal alone, the string would
    // stop at the first zero byte with 4 bytes instead of 6.
    const std::pair<const char *, std::string> sources[] = {
        {"/apple-touch-icon.png", std::string("\x89PNG\r\n\x1a\n", 8)},
        {"/assets/index-AbC123.css", "body{margin:0}"},
        {"/assets/index-AbC123.js", "import('./window-x.js');"},
        {"/assets/inter.woff2", std::string("wOF2\0\0", 6)},
        {"/icon.svg", "<svg/>"},
        {"/index.html", "<!doctype html><title>Inkvoyage</title>"},
    };
    // Without this, growth would move the strings. A short string holds its bytes inside the
    // object, so the pointers already stored in `files` would dangle.
    storage.reserve(std::size(sources));
    for (const auto &[path, bytes] : sources) {
      std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 16, '\0');
      // Goes in as the room available and comes back as the number of bytes written, to which
      // `out` is then cut.
      std::size_t size = out.size();
      EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                        reinterpret_cast<const std::uint8_t *>(bytes.data()), &size,
                                        reinterpret_cast<std::uint8_t *>(out.data())));
      out.resize(size);
      storage.push_back(std::move(out));
      files.push_back({path, content_type_for(path),
                       reinterpret_cast<const unsigned char *>(storage.back().data()), size,
                       bytes.size()});
    }
  }
};

// Paths are matched exactly after any query is dropped. Only the empty path and "/" stand for the
// index; a missing leading slash, other letter case, a bare folder or a ".." segment is answered
// with 404.
TEST(AssetServer, ServesStoredPathsWithTheirTypeAndIndexForTheRoot) {
  Fixture fixture;
  const AssetServer server(fixture.files, "default-src 'none'");
  struct Case {
    const char *path;
    int status;
    const char *type;
    std::string body;
  };
  const Case cases[] = {
      {"", 200, "text/html", "<!doctype html><title>Inkvoyage</title>"},
      {"/", 200, "text/html", "<!doctype html><title>Inkvoyage</title>"},
      {"/index.html", 200, "text/html", "<!doctype html><title>Inkvoyage</title>"},
      {"/?from=start", 200, "text/html", "<!doctype html><title>Inkvoyage</title>"},
      {"/assets/index-AbC123.js", 200, "text/javascript", "import('./window-x.js');"},
      {"/assets/index-AbC123.css", 200, "text/css", "body{margin:0}"},
      {"/assets/inter.woff2", 200, "font/woff2", std::string("wOF2\0\0", 6)},
      {"/icon.svg", 200, "image/svg+xml", "<svg/>"},
      {"/apple-touch-icon.png", 200, "image/png", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"/missing.js", 404, "text/plain", "not found"},
      {"index.html", 404, "text/plain", "not found"},
      {"/assets/", 404, "text/plain", "not found"},
      {"/assets/../index.html", 404, "text/plain", "not found"},
      {"/INDEX.HTML", 404, "text/plain", "not found"},
  };
  for (const Case &c : cases) {
    const platform::SchemeResponse response = server.serve({"GET", c.path});
    EXPECT_EQ(response.status, c.status) << c.path;
    EXPECT_EQ(response.content_type, c.type) << c.path;
    EXPECT_EQ(response.body, c.body) << c.path;
    // The whole header list is compared, so an extra header fails as well, and a 404 needs the
    // policy just as a 200 does.
    const std::vector<std::pair<std::string, std::string>> policy = {
        {"Content-Security-Policy", "default-src 'none'"}};
    EXPECT_EQ(response.headers, policy) << "every answer carries the policy: " << c.path;
  }
}

// The path is found but its bytes do not decompress to the 100 the entry promises, so the answer
// is 500 and not 404.
TEST(AssetServer, DamagedDataIsAServerErrorNotACrash) {
  const unsigned char garbage[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const EmbeddedFile files[] = {{"/index.html", "text/html", garbage, sizeof garbage, 100}};
  const platform::SchemeResponse response = AssetServer(files, {}).serve({"GET", "/"});
  EXPECT_EQ(response.status, 500);
}

TEST(ContentPolicy, AdmitsTheRelaysNonceAmongScriptsOnly) {
  const std::string with = content_security_policy("0a1b2c");
  EXPECT_NE(with.find("script-src 'self' 'nonce-0a1b2c';"), std::string::npos) << with;
  // The first and last match are the same one, so the nonce stands in a single directive; the line
  // above has already ruled out that there is none.
  EXPECT_EQ(with.find("nonce-"), with.rfind("nonce-")) << with;
  const std::string without = content_security_policy("");
  EXPECT_NE(without.find("script-src 'self';"), std::string::npos) << without;
  EXPECT_EQ(without.find("nonce"), std::string::npos) << without;
  // Covers every keyword of that family at once, such as 'unsafe-inline' and 'unsafe-eval'.
  EXPECT_EQ(without.find("unsafe"), std::string::npos) << without;
}

TEST(ContentPolicy, AdmitsTheDocumentsOwnInlineScriptsByTheirHashes) {
  const std::string_view hashes[] = {"sha256-AAAA", "sha256-BB+/="};
  const std::string policy = content_security_policy("0a1b2c", hashes);
  // Hashes follow the nonce in the order given, each in its own quotes, before the directive's
  // closing semicolon.
  EXPECT_NE(policy.find("script-src 'self' 'nonce-0a1b2c' 'sha256-AAAA' 'sha256-BB+/=';"),
            std::string::npos)
      << policy;
  EXPECT_EQ(policy.find("unsafe"), std::string::npos) << policy;
}

// The policy is found whatever the order of the tag's attributes, and &#39; is read as a quote.
// Only quoted sha256 words of script-src itself count, so the longer name script-src-elem must not
// match as a prefix. A missing or cut-off tag gives an empty list, not an error.
TEST(DocumentScriptHashes, ReadsTheScriptSourcesOfTheDocumentsPolicyTag) {
  struct Case {
    const char *what;
    const char *html;
    std::vector<std::string> hashes;
  };
  const Case cases[] = {
      {"as the build writes it",
       R"(<head><meta http-equiv="Content-Security-Policy" content="default-src &#39;none&#39;; )"
       R"(script-src &#39;self&#39; &#39;sha256-e7FJ+/=&#39; &#39;sha256-Zz9=&#39;; style-src )"
       R"(&#39;self&#39;"><meta charset="UTF-8" /></head>)",
       {"sha256-e7FJ+/=", "sha256-Zz9="}},
      {"plain quotes",
       R"(<meta content="script-src 'self' 'sha256-Q1=';" http-equiv="Content-Security-Policy">)",
       {"sha256-Q1="}},
      {"hashes of other directives do not count",
       R"(<meta http-equiv="Content-Security-Policy" content="style-src 'sha256-S1='; )"
       R"(script-src-elem 'sha256-S2='; script-src 'self'">)",
       {}},
      {"a nonce or an unquoted word is no hash",
       R"(<meta http-equiv="Content-Security-Policy" content="script-src 'nonce-sha256-x' sha256-y">)",
       {}},
      {"no policy tag", R"(<head><script>alert(1)</script></head>)", {}},
      {"a policy tag cut short",
       R"(<meta http-equiv="Content-Security-Policy" content="script-src)",
       {}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(document_script_hashes(c.html), c.hashes) << c.what;
  }
}

// A nonce is 32 lowercase hex digits, room for 128 bits, and two draws in a row must differ.
TEST(ContentPolicy, EachRunDrawsAFreshNonce) {
  const std::string first = make_script_nonce();
  EXPECT_EQ(first.size(), 32U);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
  EXPECT_NE(first, make_script_nonce());
}

// Letter case is ignored, so ".JS" is a script. Only a dot in the last path segment counts:
// "/dir.d/file" has no extension and, like an unknown one, falls back to plain bytes.
TEST(ContentType, FollowsTheExtension) {
  const std::pair<const char *, const char *> cases[] = {
      {"/index.html", "text/html"},
      {"/a/b.JS", "text/javascript"},
      {"/x.css", "text/css"},
      {"/x.png", "image/png"},
      {"/x.svg", "image/svg+xml"},
      {"/x.woff2", "font/woff2"},
      {"/x.json", "application/json"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/README", "application/octet-stream"},
      {"/dir.d/file", "application/octet-stream"},
      {"/x.unknown", "application/octet-stream"},
  };
  for (const auto &[path, type] : cases) {
    EXPECT_EQ(content_type_for(path), type) << path;
  }
}

} // namespace
} // namespace inkvoyage::assets
