// SPDX-License-Identifier: Apache-2.0
#include "platform/fake/fake_platform.h"

#include <algorithm>

#include "util/tag_split.h"

namespace vezorad::platform {

bool FakeDialogs::ShowBox(BoxKind kind, std::string_view title, std::string_view text) {
  bool answer = false;
  // Only a question takes an answer from the script; other kinds return false and leave
  // question_answers untouched. An empty script also gives false.
  if (kind == BoxKind::kQuestion && !question_answers.empty()) {
    answer = question_answers.front();
    question_answers.pop_front();
  }
  // Every box is recorded together with the answer it returned.
  boxes.push_back({kind, std::string(title), std::string(text), answer});
  return answer;
}

std::optional<CuitForm> FakeDialogs::ShowCuitForm(std::string_view title, FormDate) {
  // form_answer is returned on every call and is never used up.
  form_titles.emplace_back(title);
  return form_answer;
}

bool FakeFileSystem::Exists(const std::string& path) {
  // No folder is inferred from file paths, so a folder must be listed in `folders` to exist.
  return files.count(path) > 0 ||
         std::find(folders.begin(), folders.end(), path) != folders.end();
}

bool FakeFileSystem::IsWritableFolder(const std::string& folder) {
  std::string bare = folder;
  while (!bare.empty() && (bare.back() == '/' || bare.back() == '\\')) bare.pop_back();
  if (unwritable_folders.count(bare) > 0) return false;
  // The empty folder is checked after unwritable_folders, so a "" entry there still refuses it.
  if (folder.empty()) return true;
  // The folder is tried as given, bare and with the separator added, so "out" and "out/" each
  // match a folder listed either way.
  return Exists(folder) || Exists(bare) || Exists(bare + separator);
}

int FakeFileSystem::Remove(const std::string& path) {
  // remove_errors wins: the file stays and that number is returned. An undeletable path gives 0
  // and stays. A missing file gives 2. A removed file loses its stamp and owner-only flag.
  auto err = remove_errors.find(path);
  if (err != remove_errors.end()) return err->second;
  if (undeletable.count(path)) return 0;
  if (files.erase(path) == 0) return 2;
  owner_only.erase(path);
  modified.erase(path);
  return 0;
}

bool FakeFileSystem::RefuseWrite(const std::string& path) {
  auto left = writes_left.find(path);
  if (left != writes_left.end()) {
    // The count is checked before it is decremented. With writes_left 2, the first write leaves 1
    // and the second leaves 0; the third marks the path unwritable, and it stays so.
    if (left->second <= 0) unwritable[path] = true;
    --left->second;
  }
  if (unwritable.count(path) == 0) return false;
  // last_failure is only set on failure; a later successful write does not clear it.
  last_failure = failure_reason;
  return true;
}

bool FakeFileSystem::Append(const std::string& path, std::string_view bytes) {
  if (RefuseWrite(path)) return false;
  // Appending to a missing path creates it.
  files[path].append(bytes);
  modified[path] = ++write_clock;
  return true;
}

std::optional<std::string> FakeFileSystem::Read(const std::string& path) {
  // unreadable is checked first, so a refused read of a special path is not added to
  // special_reads.
  auto refused = unreadable.find(path);
  if (refused != unreadable.end()) {
    last_failure = refused->second;
    return std::nullopt;
  }
  // A read of a special path is recorded even when `files` has no content for it.
  if (special.count(path)) special_reads.push_back(path);
  auto it = files.find(path);
  if (it == files.end()) return std::nullopt;
  return it->second;
}

bool FakeFileSystem::Write(const std::string& path, std::string_view bytes, bool only_owner) {
  if (RefuseWrite(path)) return false;
  files[path] = std::string(bytes);
  if (only_owner) owner_only[path] = true;
  modified[path] = ++write_clock;
  return true;
}

bool FakeFileSystem::ReplaceAtomically(const std::string& path, std::string_view bytes,
                                       bool only_owner) {
  // Goes through Write, so it is refused, stamped and flagged the same way.
  return Write(path, bytes, only_owner);
}

bool FakeFileSystem::Rename(const std::string& from, const std::string& to) {
  auto it = files.find(from);
  if (it == files.end()) {
    // A missing source records this text, not failure_reason.
    last_failure = "No such file or directory";
    return false;
  }
  // The refusal is checked on the destination and uses one of its writes_left. On refusal the
  // source is left as it was.
  if (RefuseWrite(to)) return false;
  files[to] = std::move(it->second);
  files.erase(from);
  modified[to] = ++write_clock;
  modified.erase(from);
  // The owner-only flag moves with the content.
  if (owner_only.count(from)) owner_only[to] = owner_only[from];
  owner_only.erase(from);
  return true;
}

std::optional<std::int64_t> FakeFileSystem::ModifiedTime(const std::string& path) {
  if (files.count(path) == 0) return std::nullopt;
  auto it = modified.find(path);
  // An existing file without a stamp reports 0; a missing one reports nothing.
  return it == modified.end() ? 0 : it->second;
}

bool FakeFileSystem::IsRegularFile(const std::string& path) {
  return files.count(path) > 0 && special.count(path) == 0;
}

std::vector<std::string> FakeFileSystem::ListFolder(const std::string& folder) {
  std::string prefix = folder;
  // A folder not ending in a separator gets '/', so "out" lists "out/a" but not "outer/a". An
  // empty folder keeps an empty prefix and lists paths with no separator.
  if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
  std::vector<std::string> names;
  for (const auto& [path, content] : files) {
    if (path.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string name = path.substr(prefix.size());
    // Names that still contain a separator lie in subfolders and are skipped. Names come in the
    // map's path order.
    if (!name.empty() && name.find_first_of("/\\") == std::string::npos) names.push_back(name);
  }
  return names;
}

std::optional<std::string> FakeFileSystem::ReadAtMost(const std::string& path,
                                                      std::uint64_t max_bytes) {
  auto it = files.find(path);
  // A file longer than max_bytes gives nothing, as a missing one does; exactly max_bytes is
  // returned.
  if (it == files.end() || it->second.size() > max_bytes) return std::nullopt;
  return it->second;
}

std::string FakeFileSystem::Content(const std::string& path) const {
  auto it = files.find(path);
  return it == files.end() ? "<absent>" : it->second;
}

class FakeHttpClient : public HttpClient {
 public:
  explicit FakeHttpClient(FakeSystem& system) : system_(system) {}
  HttpResponse Post(const std::string& url, const std::vector<HttpHeader>& headers,
                    const std::string& body) override {
    HttpResponse r;
    {
      // The post and its bound are recorded before send_failure is thrown, so a failed post is
      // still counted.
      std::lock_guard<std::mutex> lock(system_.http_mutex);
      system_.posts.push_back({url, headers, body});
      system_.answer_limits.push_back(limit_);
      if (system_.send_failure) throw *system_.send_failure;
      // The answer is taken from the queue before it is bounded, so an oversized canned answer is
      // used up and then throws.
      r = Bounded(Answer());
    }
    // Held as a real client holds it: once, when the body passes the mark.
    if (hold_ && r.body.size() > hold_after_) {
      ++system_.answers_held;
      hold_();
      ++system_.answers_released;
    }
    // Splitting comes after bounding, so the limit applies to the unsplit body.
    if (split_tags_) r.body = SplitTags(r.body);
    return r;
  }
  HttpResponse Get(const std::string& url) override {
    std::lock_guard<std::mutex> lock(system_.http_mutex);
    system_.gets.push_back({url, {}, {}});
    if (system_.get_failure) throw *system_.get_failure;
    if (system_.get_responses.empty()) return HttpResponse{200, ""};
    HttpResponse r = system_.get_responses.front();
    system_.get_responses.pop_front();
    return Bounded(std::move(r));
  }
  void LimitAnswer(std::uint64_t max_bytes) override { limit_ = max_bytes; }
  void SplitAnswerTags(bool split) override { split_tags_ = split; }
  void HoldAnswer(std::uint64_t after_bytes, std::function<void()> hold) override {
    hold_after_ = after_bytes;
    hold_ = std::move(hold);
  }

 private:
  // Called with http_mutex held.
  HttpResponse Answer() {
    if (system_.http_responses.empty()) {
      // posts.back() is this post: it was pushed under the same lock.
      if (system_.http_handler) return system_.http_handler(system_.posts.back());
      return HttpResponse{200, ""};
    }
    HttpResponse r = system_.http_responses.front();
    system_.http_responses.pop_front();
    return r;
  }
  HttpResponse Bounded(HttpResponse r) const {
    // A limit of 0 means no bound. With a limit of 100, a 101-byte body throws.
    if (limit_ != 0 && r.body.size() > limit_) throw AnswerTooLarge(23, limit_);
    return r;
  }

  FakeSystem& system_;
  std::uint64_t limit_ = 0;
  bool split_tags_ = false;
  std::uint64_t hold_after_ = 0;
  std::function<void()> hold_;
};

bool FakeSystem::AcquireInstanceLock(const std::string& name, long wait_seconds) {
  // Each attempt is recorded even when lock_available refuses it.
  locks_taken.push_back(name);
  lock_waits.push_back(wait_seconds);
  return lock_available;
}

bool FakeSystem::AcquireFolderLock(const std::string& folder, long wait_seconds) {
  folder_locks_taken.push_back(folder);
  folder_lock_waits.push_back(wait_seconds);
  return folder_lock_available;
}

std::string FakeSystem::GetEnv(const std::string& name) {
  auto it = env.find(name);
  return it == env.end() ? std::string() : it->second;
}

ProcessResult FakeSystem::RunProcess(
    const std::vector<std::string>& argv,
    const std::vector<std::pair<std::string, std::string>>& extra_env, long timeout_seconds) {
  processes.push_back({argv, extra_env, timeout_seconds});
  // The handler sees the entry just recorded, so it can inspect argv and the timeout.
  if (process_handler) return process_handler(processes.back());
  return ProcessResult{0, ""};
}

std::unique_ptr<HttpClient> FakeSystem::CreateHttpClient() {
  std::lock_guard<std::mutex> lock(http_mutex);
  // When HTTP is unavailable, nothing is counted and no client is made.
  if (!http_available) return nullptr;
  ++clients_created;
  return std::make_unique<FakeHttpClient>(*this);
}

}  // namespace vezorad::platform
