import { describe, expect, it } from 'vitest';
import cases from '../../e2e/shared/private-network-cases.json';
import { isPrivateNetworkHost } from './private-network';

// The table the host's engine rules are checked against too (host/tests/private_network_rules_test.cpp),
// so the two layers refuse the same addresses. Each address is as a page could write it, with what
// the URL parser makes of it when that differs; the engine is checked against that second form.
type Address = string | string[];

function rows(side: Record<string, Address[]>): [string, string, string][] {
  return Object.entries(side).flatMap(([group, addresses]) =>
    addresses.map((address): [string, string, string] =>
      typeof address === 'string' ? [address, address, group] : [address[0]!, address[1]!, group],
    ),
  );
}

describe('isPrivateNetworkHost', () => {
  it.each(rows(cases.refused))('%s is refused (parsed as %s; %s)', (written, parsed) => {
    const url = new URL(written);
    expect(url.href).toBe(parsed);
    expect(isPrivateNetworkHost(url.hostname)).toBe(true);
  });

  it.each(rows(cases.open))('%s is public (parsed as %s; %s)', (written, parsed) => {
    const url = new URL(written);
    expect(url.href).toBe(parsed);
    expect(isPrivateNetworkHost(url.hostname)).toBe(false);
  });

  it('reads a table of both sides', () => {
    expect(rows(cases.refused).length).toBeGreaterThan(50);
    expect(rows(cases.open).length).toBeGreaterThan(30);
  });
});
