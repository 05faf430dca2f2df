// SPDX-License-Identifier: Apache-2.0
// Certificate extraction: the PEM certificate and encrypted private key of the
// represented CUIT, cut out of the PKCS#12 container by the openssl tool.
//
// The container's password reaches the tool only through the child's
// environment (`env:` source); it never appears in an argument, a debug file
// or a box. "tempcrt.pem" and the ".key" file are created owner-only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/run_context.h"

namespace vezorad {

// Name of the child-only environment variable that carries the password.
inline constexpr const char* kPasswordVariable = "VEZORAD_CERT_PASSWORD";
// The tool's password source: "env:" and that name.
std::string PasswordSource();

// "_prod" when CTIPOSERVIDOR is exactly "P", "_test" otherwise.
std::string EnvironmentSuffix(const RunSettings& settings);

// Paths of the derived files in the input folder: CPATHIN + cuit + suffix +
// extension (".crt", ".key", ".source").
std::string DerivedFilePath(const RunSettings& settings, const std::string& cuit,
                            std::string_view extension);

// Writes CPATHIN/<cuit><suffix>.crt and .key from the container CCERTIFICADO.
// True when both were written; false after its own warning box (titled
// CVERSION), with the failure on one line in `cause` when given.
// The company's existing pair is never lost: it is replaced only by a whole
// new pair. Both blocks and the subject line are found in the tool's output
// before anything is written; then each file is written into a temporary
// file renamed over it, and when the second cannot be written the first is
// put back. On every failure (no password, a wrong one, the tool missing or
// ended by the TIMEOUT setting, a container that is not a regular file, an
// output without a block) the existing ".crt" and ".key" stay byte for byte
// as they were. With an empty password nothing is run: the box says
// "FALTA ESPECIFICAR CONTRASEÑA DEL CERTIFICADO", and the cause adds
// " - ARCHIVO INCOMPLETO: " and the path of a derived file that exists but
// is not whole (IsWholeDerivedFile), which only a password can repair.
// "tempcrt.pem" (created owner-only before the tool writes it) is removed
// on every way out, as soon as it has been read; only a failure in debug
// mode keeps it. Sets CSOURCE; in debug mode appends the tool's command line
// to "comando2.bat" and writes CSOURCE as the ".source" file. When the tool
// refuses the container for an algorithm OpenSSL 3 keeps only in its legacy
// provider (RC2, 3DES), the run is repeated once with "-legacy".
bool CREARFILESCERT(RunContext& run, const std::string& cuit, std::string* cause = nullptr);

// True when the pair must be extracted from the container: the ".crt" or
// the ".key" file of the environment is missing or not whole
// (IsWholeDerivedFile), or the container CCERTIFICADO was modified after
// either of them and a password is given (a renewed certificate). Without a
// password a whole pair is used as it is, however old: it cannot be
// extracted again anyway. A container that cannot be examined leaves
// existing files in use.
bool DerivedFilesOutdated(RunContext& run, const std::string& cuit);

// The derived files that exist but are not regular files (a FIFO, a
// folder, a device), which the tool or a reader would wait on for ever;
// checked before any is read. The cause "<path> NO ES UN ARCHIVO REGULAR"
// of the first such file, after its warning box; nothing when there is none.
std::optional<std::string> IrregularDerivedFile(RunContext& run, const std::string& cuit);

// "<path> NO ES UN ARCHIVO REGULAR".
std::string NotRegularFileText(const std::string& path);

// True when `content` holds a complete PEM block of one of `labels`: a begin
// boundary, the end boundary of the same label after it, and between them
// only Base64 characters and line breaks, at least one Base64
// character, after optional "Name: value" header lines (the legacy
// encrypted form). A file cut anywhere before its end boundary is not whole.
bool IsWholePemBlock(std::string_view content, const std::vector<std::string_view>& labels);

// A ".crt" file is whole with a complete CERTIFICATE block; a ".key" file
// with a complete private-key block of any kind: PRIVATE KEY, ENCRYPTED
// PRIVATE KEY, RSA PRIVATE KEY or EC PRIVATE KEY.
bool IsWholeDerivedFile(std::string_view content, std::string_view extension);

// True when a key file's block is encrypted: an ENCRYPTED PRIVATE KEY block,
// or a legacy block with the header "Proc-Type: 4,ENCRYPTED". Such a key
// cannot sign without the password.
bool IsEncryptedKey(std::string_view content);

// True when `content` holds a block of `label` as the tool reads it: the
// begin and end boundaries more than 300 characters apart (CutPemBlock) and
// nothing but Base64 characters and line breaks between them. Checked here,
// without running the tool, so that a key the password given does not open
// still reaches the signature and its own message.
bool IsReadableDerivedFile(std::string_view content, std::string_view label);

// ---- parts, exposed for tests

// The command line text for the debug file, and the argument vector run.
std::string CertificateCommandLine(const RunSettings& settings);
std::vector<std::string> CertificateCommand(const RunSettings& settings, bool legacy);

// True when the tool's standard error says an algorithm is unsupported.
bool IsUnsupportedAlgorithm(std::string_view stderr_text);

// The block from the first begin boundary to the first end boundary of
// `label`, both included, when the end boundary stands more than 300
// characters after the begin boundary; nothing otherwise (a missing begin
// boundary included).
std::optional<std::string> CutPemBlock(std::string_view pem, std::string_view label);

// The first line (ending at LF, CR dropped) whose first eight characters are
// "subject="; nothing when there is none.
std::optional<std::string> FindSubjectLine(std::string_view pem);

// The distinguished name built from a subject line, e.g.
// "C=ar, O=EMPRESA SA, SERIALNUMBER=CUIT 20000000001, CN=facturacion".
std::string SubjectName(std::string_view subject_line);

}  // namespace vezorad
