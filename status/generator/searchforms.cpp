/*
 * Builds three HTML fragments that search a static site without a server. Each starts with the
 * shared script and a hidden image, followed by its own key function, an empty form and the input
 * fields. The Go button or Enter turns the typed text into a key and loads key + ".gif" into the
 * image: if it loads, the form goes to the page named after the key, if it fails, to the page of
 * no results. Handlers are cleared before blank.gif is put back, since its loading would otherwise
 * count as a hit. The fragments share element ids, so a page can hold only one.
 */
#include "searchforms.h"

namespace kv::status {

namespace {

// Shared by the three forms: a hidden probe image and the submit step.
const char *probeScript = R"KV(<img id="kvprobe" src="blank.gif" width="1" height="1" alt="" style="display:none">
<script>
function kvGo(form, key, success, failure) {
  var probe = document.getElementById('kvprobe');
  if (!key) { form.action = failure; form.submit(); return false; }
  if (!document.images) { form.action = success; form.submit(); return false; }
  probe.onload = function () { probe.onload = null; probe.onerror = null; form.action = success; form.submit(); };
  probe.onerror = function () { probe.onload = null; probe.onerror = null; probe.src = 'blank.gif'; form.action = failure; form.submit(); };
  probe.src = key + '.gif';
  return false;
}
// Tries each key's marker in turn; the first that exists names the page.
function kvGoAny(form, keys, prefix, failure) {
  var probe = document.getElementById('kvprobe');
  if (!keys.length || !keys[0]) { form.action = failure; form.submit(); return false; }
  if (!document.images) { form.action = prefix + keys[0] + '.htm'; form.submit(); return false; }
  var at = 0;
  probe.onload = function () { probe.onload = null; probe.onerror = null; form.action = prefix + keys[at] + '.htm'; form.submit(); };
  probe.onerror = function () {
    at++;
    if (at < keys.length) { probe.src = keys[at] + '.gif'; return; }
    probe.onload = null; probe.onerror = null; probe.src = 'blank.gif'; form.action = failure; form.submit();
  };
  probe.src = keys[0] + '.gif';
  return false;
}
function kvDigits(text) { return text.replace(/[^0-9]/g, ''); }
function kvHash(text) {
  var h = 0x811c9dc5;
  for (var i = 0; i < text.length; i++) { h ^= text.charCodeAt(i); h = Math.imul(h, 0x01000193) >>> 0; }
  return ('0000000' + h.toString(16)).slice(-8);
}
function kvSafeKey(key) {
  if (key.length <= 100 && /^[A-Za-z0-9_+-]*$/.test(key)) { return key; }
  return key.substring(0, 60).replace(/[^A-Za-z0-9_+-]/g, '_') + '~' + kvHash(key);
}
function kvOnEnter(event, go) { if (event.key === 'Enter') { go(); } }
</script>
)KV";

} // namespace

// Typing "123456" or "12-3456" with "acme inc" gives "12-3456ACMEI": the digits are taken first
// and the hyphen is put in at 6 - 4 = 2. If either field is empty the key is empty, and kvGo goes
// to the page of no results without probing. The fields stand outside the form, so Enter needs its
// own handler.
QString inquirySearchForm()
{
    return QString::fromLatin1(probeScript) + QStringLiteral(R"KV(<script>
function kvInquiryKey(number, company) {
  if (!number || !company) { return ''; }
  var digits = kvDigits(number);
  // The hyphen stands before the last four digits, whether or not it was typed.
  var at = Math.max(0, digits.length - 4);
  var key = digits.substring(0, at) + '-' + digits.substring(at);
  var letters = company.replace(/[^0-9A-Za-z]/g, '').substring(0, 5).toUpperCase();
  return kvSafeKey(key + letters);
}
function kvSearchInquiry() {
  var form = document.forms['logon'];
  var key = kvInquiryKey(document.getElementById('inqnum').value.trim(), document.getElementById('compname').value.trim());
  return kvGo(form, key, 'inq' + key + '.htm', 'nocompanyinquiries.htm');
}
</script>
<FORM NAME="logon" action="nocompanyinquiries.htm"></FORM>
<label for="inqnum">Inquiry Number:</label> <input type="text" name="inqnum" id="inqnum" size="10" maxlength="10" onkeydown="kvOnEnter(event, kvSearchInquiry)">
<label for="compname">Company Name:</label> <input type="text" name="compname" id="compname" size="30" onkeydown="kvOnEnter(event, kvSearchInquiry)">
<input type="submit" id="go" value="Go" onclick="kvSearchInquiry()">)KV");
}

QString emailSearchForm()
{
    return QString::fromLatin1(probeScript) + QStringLiteral(R"KV(<script>
function kvSearchEmail() {
  var form = document.forms['logon'];
  var typed = document.getElementById('emailaddr').value.trim();
  var key = kvSafeKey(typed.replace(/[@.]/g, '_'));
  // Two addresses that give the same key ("a.b@x.com", "a@b.x.com") are told
  // apart by a hash of the address.
  return kvGoAny(form, key ? [key, key + '~' + kvHash(typed.toLowerCase())] : [], 'index', 'noemailinquiries.htm');
}
</script>
<FORM NAME="logon" action="noemailinquiries.htm"></FORM>
<label for="emailaddr">EMail Address: </label><input type="text" name="emailaddr" id="emailaddr" size="50" onkeydown="kvOnEnter(event, kvSearchEmail)">
<input type="submit" id="go" value="Go" onclick="kvSearchEmail()">)KV");
}

// kvPhoneKey has to follow phoneKey in sitekeys.cpp step by step, or the probe asks for a marker
// under another name. "1 (425) 555-0100 x12" loses its leading 1, passes the early blanks while at
// most seven digits are kept, and stops at the blank after ten digits, giving "4255550100".
QString phoneSearchForm()
{
    return QString::fromLatin1(probeScript) + QStringLiteral(R"KV(<script>
function kvPhoneKey(text) {
  var digits = '';
  for (var i = 0; i < text.length; i++) {
    var c = text.charAt(i);
    if (c >= '0' && c <= '9') {
      if (digits.length === 0 && c === '1') { continue; }
      digits += c;
    } else if (c === ' ' && digits.length > 7) {
      break;
    }
  }
  if (digits.indexOf('011') === 0) { digits = digits.substring(3); }
  return digits;
}
function kvSearchPhone() {
  var form = document.getElementById('loginform');
  var key = kvSafeKey(kvPhoneKey(document.getElementById('phonenumber').value.trim()));
  return kvGo(form, key, 'index' + key + '.htm', 'nophoneinquiries.htm');
}
</script>
<form action="nophoneinquiries.htm" name="loginform" id="loginform"></form>
<label for="phonenumber">Phone Number:&nbsp;</label><input type="text" name="phonenumber" id="phonenumber" onkeydown="kvOnEnter(event, kvSearchPhone)">
<input type="submit" id="go" value="Go" onclick="kvSearchPhone()">)KV");
}

} // namespace kv::status
