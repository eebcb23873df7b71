// The host library's version string, shown by --version.
namespace qv {
const char* hostVersion() {
  return "3.01";
}
}  // namespace qv
