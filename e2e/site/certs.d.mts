export interface FixtureCertificates {
  caFile: string;
  caKeyFile: string;
  certFile: string;
  keyFile: string;
}
export function ensureCertificates(dir: string): FixtureCertificates;
export function spkiHash(certFile: string): string;
