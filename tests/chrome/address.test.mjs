import assert from 'node:assert/strict';
import test from 'node:test';
import { labelFor, mayLead, placeOf, readableAddress, resolveAddress, securityOf } from '../../chrome/address.js';

test('addresses that open', () => {
  for (const [typed, url] of [
    ['example.org', 'https://example.org/'],
    ['  example.org:8443/a?b#c ', 'https://example.org:8443/a?b#c'],
    ['intranet', 'https://intranet/'],
    ['müller.example', 'https://xn--mller-kva.example/'],
    ['localhost:8080', 'http://localhost:8080/'],
    ['[::1]:8009/x', 'http://[::1]:8009/x'],
    ['localhost.example.org', 'https://localhost.example.org/'],
    ['HTTP://Example.org', 'http://example.org/'],
    ['local:///chrome/samples/start.html', 'local:///chrome/samples/start.html'],
    ['data:text/html,<p>a b', 'data:text/html,<p>a b'],
    ['about:blank', 'about:blank'],
    ['/tmp/my page.html', 'file:///tmp/my%20page.html'],
  ]) assert.deepEqual(resolveAddress(typed), { url }, typed);
});

test('text that opens nothing says why', () => {
  for (const [typed, hint] of [
    ['   ', /Type an address/],
    ['what is a host', /spaces/],
    ['javascript:alert(1)', /javascript:/],
    ['spdy:a@example.org', /spdy:/],
    ['http://example.org:25/', /Port 25/],
    ['https://', /not a complete/],
    ['example.org:99999', /not a complete/],
  ]) assert.match(resolveAddress(typed).hint ?? '', hint, typed);
});

test('pages without a title still get a name', () => {
  assert.equal(labelFor('https://example.org:8443/a'), 'example.org:8443');
  assert.equal(labelFor('file:///tmp/my%20page.html'), 'my page.html');
  assert.equal(labelFor('about:blank'), 'New tab');
  assert.equal(labelFor('data:text/html,x'), 'Data page');
  assert.equal(labelFor('file:///tmp/100%'), 'file:///tmp/100%');
});

test('a page cannot make up who it is', () => {
  assert.equal(placeOf('https://user:bank.example@evil.example:8443/bank.example'), 'evil.example:8443');
  for (const url of ['data:text/html,bank.example', 'local:///bank.example', 'about:blank', '', undefined]) {
    assert.equal(placeOf(url), 'This page', url);
  }
});

test('what is said about security', () => {
  for (const [url, type, security] of [
    ['https://example.org/', 'SecureFull', 'secure'],
    ['https://example.org/', 'SecureFailed', 'failed'],
    ['https://example.org/', 'SecureNone', ''],
    ['http://example.org/', 'SecureNone', 'insecure'],
    ['http://localhost.example.org/', 'SecureNone', 'insecure'],
    ['http://localhost:x@example.org/', 'SecureNone', 'insecure'],
    ['http://localhost:8080/', 'SecureNone', ''],
    ['http://[::1]/', 'SecureNone', ''],
    ['local:///chrome/samples/start.html', 'SecureNone', ''],
    ['', 'SecureNone', ''],
  ]) assert.equal(securityOf(url, type), security, url);
});

test('only the host of an address is shown decoded', () => {
  const shown = (url) => readableAddress(url, (host) => `<${host}>`);
  assert.equal(shown('https://xn--mller-kva.example:8/xn--a?b=xn--c#d'), 'https://<xn--mller-kva.example>:8/xn--a?b=xn--c#d');
  for (const url of ['https://example.org/xn--a', 'data:text/html,//xn--a', 'https://xn--a@example.org/', '']) {
    assert.equal(shown(url), url);
  }
});

test('what is no address is looked for, where there is something to look with', () => {
  const SEARCH = 'https://find.example/?q=%s';
  const lookedFor = (text) => `https://find.example/?q=${encodeURIComponent(text)}`;
  for (const text of ['two words', 'word', 'what is 3.5?', 'c++ & more']) assert.equal(resolveAddress(text, SEARCH).url, lookedFor(text), text);
  assert.equal(resolveAddress('?example.org', SEARCH).url, lookedFor('example.org'));
  for (const [text, url] of [['example.org', 'https://example.org/'], ['192.168.0.1/a', 'https://192.168.0.1/a'], ['box:8080', 'https://box:8080/'], ['localhost', 'http://localhost/']]) {
    assert.equal(resolveAddress(text, SEARCH).url, url);
  }
  assert.equal(resolveAddress('mailto:a@example.org', SEARCH).outer, 'mailto:a@example.org');
});

test('a page names nothing that it could not open itself', () => {
  const [site, data, own] = ['https://a.example/', 'data:text/html,x', 'file:///home/me/a.html'];
  const leads = (from) => ['http://b.example/', 'file:///etc/passwd', 'local:///start', 'data:,x', 'javascript:1', undefined].map((to) => mayLead(from, to));
  for (const from of [site, data, 'about:blank']) assert.deepEqual(leads(from), [true, false, false, false, false, false], from);
  assert.deepEqual(leads(own), [true, true, true, true, false, false]);
});
