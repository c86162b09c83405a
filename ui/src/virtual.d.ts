declare module "virtual:third-party-notices" {
  const path: string;
  export default path;
}

declare const __TESSALINE_BUILD_ID__: string;
