#!/usr/bin/python3
"""Checks a published knowledge base in headless Chromium.

Serves the site folder on 127.0.0.1, opens every page reachable from the
index, and fails when a link does not resolve, a page logs a console error
or opens an alert, a search does not find what it should, or a text that
must be shown as text is not.

Usage: kbsite_check.py <site folder> <start page> <checks.json>
checks.json: {"search": [[page, words, [tip ids expected]], ...],
              "text": [[page, text shown], ...]}
"""
import functools
import http.server
import json
import sys
import threading
import urllib.parse
import urllib.request

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By


def serve(folder):
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
    handler.log_message = lambda *args: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def browser():
    options = webdriver.ChromeOptions()
    for arg in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage"):
        options.add_argument(arg)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def main():
    folder, start, checks_file = sys.argv[1], sys.argv[2], sys.argv[3]
    with open(checks_file, encoding="utf-8") as f:
        checks = json.load(f)
    server = serve(folder)
    base = "http://127.0.0.1:%d/" % server.server_address[1]
    failures = []
    driver = browser()
    try:
        def no_alert(where):
            try:
                alert = driver.switch_to.alert
                failures.append("alert on %s: %s" % (where, alert.text))
                alert.dismiss()
            except NoAlertPresentException:
                pass

        def console_errors(where):
            for entry in driver.get_log("browser"):
                if entry.get("level") == "SEVERE":
                    failures.append("console error on %s: %s" % (where, entry.get("message")))

        seen = set()
        queue = [urllib.parse.urljoin(base, start)]
        pages = 0
        while queue:
            url = queue.pop(0)
            plain = url.split("#")[0].split("?")[0]
            if plain in seen:
                continue
            seen.add(plain)
            if not plain.lower().endswith((".htm", ".html")):
                try:
                    with urllib.request.urlopen(plain) as response:
                        if response.status != 200:
                            failures.append("link %s answered %d" % (plain, response.status))
                except Exception as error:  # noqa: BLE001 - any failure is a broken link
                    failures.append("link %s does not resolve: %s" % (plain, error))
                continue
            driver.get(plain)
            no_alert(plain)
            pages += 1
            status = driver.execute_script(
                "return performance.getEntriesByType('navigation')[0].responseStatus || 200;")
            if status != 200:
                failures.append("page %s answered %s" % (plain, status))
            console_errors(plain)
            # Every page is titled, and its title and style sheets stand in
            # the head, not in the body.
            if not driver.title.strip():
                failures.append("page %s has no title" % plain)
            misplaced = driver.execute_script(
                "return document.body.querySelectorAll('title,style').length;")
            if misplaced:
                failures.append("page %s has %d title or style elements in its body" % (plain, misplaced))
            links = driver.execute_script(
                "var out=[];"
                "document.querySelectorAll('a[href],link[href],script[src],img[src]').forEach(function(e){"
                " out.push(e.href || e.src);});"
                "return out;")
            for link in links:
                if link.startswith(base):
                    queue.append(link)
                elif not link.startswith(("mailto:", "http://example.test", "https://example.test", "data:")):
                    failures.append("link out of the site on %s: %s" % (plain, link))

        for page, words, expected in checks.get("search", []):
            driver.get(urllib.parse.urljoin(base, page))
            no_alert(page)
            box = driver.find_element(By.ID, "kbwords")
            box.clear()
            box.send_keys(words)
            driver.find_element(By.ID, "kbgo").click()
            no_alert(page)
            shown = driver.execute_script(
                "var out=[];"
                "for (var i=0;i<a0.length;i++){var r=document.getElementById(a0[i]);"
                " if(r && r.style.display!=='none') out.push(a0[i]);}"
                "return out;")
            if sorted(shown) != sorted(expected):
                failures.append("search %r on %s showed %s, expected %s" % (words, page, shown, expected))
            console_errors(page + " search")

        for page, text in checks.get("text", []):
            driver.get(urllib.parse.urljoin(base, page))
            no_alert(page)
            body = driver.find_element(By.TAG_NAME, "body").text
            if text not in body:
                failures.append("%s does not show %r as text" % (page, text))
            console_errors(page)
        print("pages visited: %d" % pages)
    finally:
        driver.quit()
        server.shutdown()
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
