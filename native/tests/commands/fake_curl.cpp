// A libcurl the loader must turn down: it exports curl_version_info alone, reporting the
// version it is built with (FAKE_CURL_VERSION, FAKE_CURL_VERSION_NUM).
#include <curl/curl.h>

extern "C" curl_version_info_data* curl_version_info(CURLversion) {
  static curl_version_info_data data{CURLVERSION_NOW, FAKE_CURL_VERSION, FAKE_CURL_VERSION_NUM};
  return &data;
}
