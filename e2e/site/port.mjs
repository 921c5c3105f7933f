// The port the fixture site listens on unless told otherwise: test builds point their catalogue
// URL at it (scripts/common.sh reads it from here).
export const DEFAULT_PORT = 18443;
