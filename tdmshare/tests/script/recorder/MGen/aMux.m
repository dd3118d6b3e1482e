function varargout = aMux(model, varargin)
  varargout = record('aMux', model, varargin, nargout);
end
