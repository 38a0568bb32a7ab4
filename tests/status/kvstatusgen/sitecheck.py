#!/usr/bin/python3
# Checks a generated status site in headless Chromium, served over HTTP from
# 127.0.0.1: every page parses as HTML5 without an error, every link of every
# page reached from the search page resolves, no page logs a console error
# (the browser opens up to BROWSER_PAGES_PER_KIND pages of each kind: inquiry
# pages, index pages, ...; the links of the others are read from their HTML),
# and the three searches (inquiry number and company, e-mail, phone) land on
# the right page; a search for an unknown inquiry lands on the no-result page.
import argparse
import functools
import glob
import http.server
import os
import re
import sys
import threading
import urllib.parse
import urllib.request

import html5lib
from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

parser = argparse.ArgumentParser()
parser.add_argument("--site", required=True)
parser.add_argument("--inquiry", required=True)
parser.add_argument("--company", required=True)
parser.add_argument("--email", required=True)
parser.add_argument("--phone", required=True)
parser.add_argument("--shot", default="")
# More e-mail searches, each expected to land on that address's index page.
parser.add_argument("--also-email", action="append", default=[])
# Addresses that share their plain key with another: the search probes the
# plain key first (an expected 404), then the address's own.
parser.add_argument("--look-alike-email", action="append", default=[])
args = parser.parse_args()

errors = []
BROWSER_PAGES_PER_KIND = 15


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *a):
        pass


handler = functools.partial(QuietHandler, directory=args.site)
httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
threading.Thread(target=httpd.serve_forever, daemon=True).start()
base = "http://127.0.0.1:%d/" % httpd.server_address[1]

# Every page is well-formed HTML5.
pages = sorted(glob.glob(os.path.join(args.site, "*.htm")))
if not pages:
    errors.append("no pages in " + args.site)
# The links (a[href]) and the sources (img, script, link) of each page, as written.
written = {}
for page in pages:
    with open(page, "rb") as f:
        data = f.read()
    p = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False)
    try:
        tree = p.parse(data)
    except Exception as e:  # html5lib raises ParseError with the first fault
        errors.append("%s: not valid HTML5: %s" % (os.path.basename(page), e))
        continue
    titles = [e.text for e in tree.iter("title") if (e.text or "").strip()]
    if not titles:
        errors.append("%s: no title" % os.path.basename(page))
    hrefs = [e.get("href") for e in tree.iter("a") if e.get("href")]
    srcs = [e.get("src") for e in tree.iter() if e.tag in ("img", "script") and e.get("src")]
    srcs += [e.get("href") for e in tree.iter("link") if e.get("href")]
    written[os.path.basename(page)] = (hrefs, srcs)


def kind_of(url):
    return re.match(r"[a-z_]*", os.path.basename(url)).group(0)

options = webdriver.ChromeOptions()
for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=1024,768"):
    options.add_argument(a)
options.binary_location = "/usr/bin/chromium"
options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
service = Service(executable_path="/usr/bin/chromedriver")
driver = webdriver.Chrome(options=options, service=service)
driver.set_page_load_timeout(30)


def console_errors(where):
    for entry in driver.get_log("browser"):
        if entry.get("level") == "SEVERE":
            errors.append("%s: console: %s" % (where, entry.get("message")))


def status_of(url):
    try:
        with urllib.request.urlopen(url) as r:
            return r.status
    except urllib.error.HTTPError as e:
        return e.code


# Open every page (the search page first; inquiry pages are otherwise reached
# only through a search) and follow every link.
seen = set()
queue = [base + "searchinquiry.htm"] + [base + os.path.basename(p) for p in pages]
checked = {}
opened = {}
while queue:
    url = queue.pop(0)
    if url in seen:
        continue
    seen.add(url)
    kind = kind_of(url)
    if opened.get(kind, 0) < BROWSER_PAGES_PER_KIND or os.path.basename(url) not in written:
        opened[kind] = opened.get(kind, 0) + 1
        driver.get(url)
        console_errors(url)
        if not driver.title.strip():
            errors.append("%s: no title" % url)
        hrefs = [a.get_attribute("href") for a in driver.find_elements(By.CSS_SELECTOR, "a[href]")]
        srcs = [e.get_attribute("src") for e in driver.find_elements(By.CSS_SELECTOR, "img[src], script[src]")]
        srcs += [e.get_attribute("href") for e in driver.find_elements(By.CSS_SELECTOR, "link[href]")]
    else:
        hrefs, srcs = written[os.path.basename(url)]
        hrefs = [urllib.parse.urljoin(url, h) for h in hrefs]
        srcs = [urllib.parse.urljoin(url, h) for h in srcs]
    for target in hrefs + srcs:
        target = urllib.parse.urldefrag(target)[0]
        if not target.startswith(base):
            continue
        if target not in checked:
            checked[target] = status_of(target)
            if checked[target] != 200:
                errors.append("dead link on %s: %s (%d)" % (url, target, checked[target]))
        if target in hrefs and target.endswith(".htm") and checked[target] == 200:
            queue.append(target)
print("pages visited:", len(seen), "opened in the browser:", sum(opened.values()), "links checked:", len(checked))


def search(page, fields, expect_in_url, expect_text, allow_console_error=False):
    driver.get(base + page)
    console_errors(page)
    for name, value in fields:
        box = driver.find_element(By.ID, name)
        box.clear()
        box.send_keys(value)
    driver.find_element(By.ID, "go").click()
    try:
        WebDriverWait(driver, 15).until(lambda d: expect_in_url in d.current_url)
    except Exception:
        errors.append("search on %s with %s did not reach %s (at %s)" % (page, fields, expect_in_url, driver.current_url))
        return
    WebDriverWait(driver, 15).until(lambda d: d.execute_script("return document.readyState") == "complete")
    if expect_text not in driver.page_source:
        errors.append("search on %s with %s: %r not on %s" % (page, fields, expect_text, driver.current_url))
    if allow_console_error:
        driver.get_log("browser")
    else:
        console_errors("search " + page)


search("searchinquiry.htm", [("inqnum", args.inquiry), ("compname", args.company)], "inq", "Inquiry %s Status" % args.inquiry)
if args.shot:
    driver.save_screenshot(args.shot)
# The number typed without its hyphen finds the same page.
digits = re.sub(r"[^0-9]", "", args.inquiry)
if digits != args.inquiry:
    search("searchinquiry.htm", [("inqnum", digits), ("compname", args.company)], "inq", "Inquiry %s Status" % args.inquiry)
search("searchemail.htm", [("emailaddr", args.email)], "index", "Inquiry Status for " + args.email)
for address in args.also_email:
    search("searchemail.htm", [("emailaddr", address)], "index", "Inquiry Status for " + address)
for address in args.look_alike_email:
    search("searchemail.htm", [("emailaddr", address)], "index", "Inquiry Status for " + address, allow_console_error=True)
search("searchphone.htm", [("phonenumber", args.phone)], "index", args.inquiry)
# The probe of an unknown key fails to load its marker: that 404 is expected.
search("searchinquiry.htm", [("inqnum", "99-9999"), ("compname", "Nobody Ltd")], "nocompanyinquiries.htm",
       "No inquiries were found", allow_console_error=True)

driver.quit()
httpd.shutdown()
for e in errors:
    print("ERROR:", e)
print("OK" if not errors else "FAILED")
sys.exit(1 if errors else 0)
