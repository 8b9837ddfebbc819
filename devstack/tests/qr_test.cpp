/*
 * Takes a QR sign-in through the business server's HTTP endpoints: a caller without a session
 * generates a code and polls its status, a signed-in phone scans and then confirms it, and the
 * first caller exchanges it for a session. The polled status reads 0 at first, 1 after the scan, 2
 * after the confirmation and 3 once the code has expired. Both tests start a devstack of their
 * own, so they share no codes or sessions.
 */
#include <gtest/gtest.h>

#include "test_support.hpp"

namespace velmora::devstack::testing {
namespace {

const std::string password(demo_password_text);

// Sends no cookie, since the screen that shows the code has no session yet. The token goes into
// the query unescaped, so it must consist of URL-safe characters.
json check(unsigned short port, const std::string& token) {
  return http_call(port, http::verb::get, "/user/qrcode/check?tempToken=" + token).envelope();
}

TEST(qr_sign_in, phone_scans_and_confirms_then_one_sign_in) {
  running_devstack stack;
  auto port = stack.business_port();
  auto generated = http_call(port, http::verb::post, "/user/qrcode/generate", "{}").envelope();
  ASSERT_EQ(generated["code"], 200);
  auto token = generated["result"]["tempToken"].get<std::string>();
  auto image_url = generated["result"]["qrCodeUrl"].get<std::string>();

  // The image is a real SVG served by the business server without a session.
  auto prefix = "http://127.0.0.1:" + std::to_string(port);
  ASSERT_TRUE(image_url.starts_with(prefix));
  auto image = http_call(port, http::verb::get, image_url.substr(prefix.size()));
  EXPECT_EQ(image.status, 200u);
  EXPECT_EQ(image.headers["content-type"], "image/svg+xml");
  EXPECT_NE(image.body.find("<path"), std::string::npos);

  EXPECT_EQ(check(port, token)["result"]["status"], 0);
  // Not yet confirmed: no sign-in.
  EXPECT_EQ(http_call(port, http::verb::post, "/user/login_qr?tempToken=" + token, "{}")
                .envelope()["code"],
            400);

  business_client phone(port);
  // The phone side needs a session.
  EXPECT_EQ(phone.post("/user/qrcode/scan", {{"tempToken", token}})["code"], 5001);
  phone.login_email("jiayi@velmora.example", password);
  // Confirming before scanning is refused even with a valid session: the steps have to come in
  // order.
  EXPECT_EQ(phone.post("/user/qrcode/confirm", {{"tempToken", token}})["code"], 400);
  EXPECT_EQ(phone.post("/user/qrcode/scan", {{"tempToken", token}})["code"], 200);
  EXPECT_EQ(check(port, token)["result"]["status"], 1);
  business_client other_phone(port);
  other_phone.login_email("mateo@velmora.example", password);
  // The scan ties the code to one user. Another signed-in user gets 400, and the refused attempt
  // leaves the code usable for the phone that scanned it.
  EXPECT_EQ(other_phone.post("/user/qrcode/confirm", {{"tempToken", token}})["code"], 400);
  EXPECT_EQ(phone.post("/user/qrcode/confirm", {{"tempToken", token}})["code"], 200);
  EXPECT_EQ(check(port, token)["result"]["status"], 2);

  auto login = http_call(port, http::verb::post, "/user/login_qr?tempToken=" + token, "{}");
  auto envelope = login.envelope();
  EXPECT_EQ(envelope["code"], 200);
  // The session belongs to the user who confirmed on the phone, as this request itself names
  // nobody.
  EXPECT_EQ(envelope["result"]["id"], "u1003");
  EXPECT_FALSE(envelope["result"]["token"].get<std::string>().empty());
  EXPECT_TRUE(login.headers["set-cookie"].starts_with("rong_auth_cookie="));
  // Exactly once per code.
  EXPECT_EQ(http_call(port, http::verb::post, "/user/login_qr?tempToken=" + token, "{}")
                .envelope()["code"],
            400);
  EXPECT_EQ(check(port, "unknown")["code"], 404);
}

TEST(qr_sign_in, codes_expire_after_five_minutes) {
  running_devstack stack;
  auto port = stack.business_port();
  auto token = http_call(port, http::verb::post, "/user/qrcode/generate", "{}")
                   .envelope()["result"]["tempToken"]
                   .get<std::string>();
  business_client phone(port);
  phone.login_phone("13800138001", password);
  phone.post("/user/qrcode/scan", {{"tempToken", token}});
  phone.post("/user/qrcode/confirm", {{"tempToken", token}});
  // Five minutes are 300000 ms, so moving the creation time back by 300001 puts the code 1 ms past
  // its life without waiting.
  stack.on_service_thread([](devstack& services) {
    services.database().db.exec("UPDATE qr_codes SET created_at = created_at - 300001");
  });
  // Expiry outranks the confirmation: this code stood at 2 and now reads 3.
  EXPECT_EQ(check(port, token)["result"]["status"], 3);
  EXPECT_EQ(http_call(port, http::verb::post, "/user/login_qr?tempToken=" + token, "{}")
                .envelope()["code"],
            400);
  EXPECT_EQ(phone.post("/user/qrcode/scan", {{"tempToken", token}})["code"], 400);
}

}  // namespace
}  // namespace velmora::devstack::testing
